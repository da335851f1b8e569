// `ombry doctor [--json]`: the self-check report of the environment the tool runs in, one line
// per check ("PASS", "WARN" or "NOT RUN", the name, the explanation), or the report's JSON.
// The report never fails: exit status 0 whatever the checks say.
#pragma once

#include <string>
#include <vector>

#include "cli/commands/ToolContext.h"

namespace OmbryCLI {

struct DoctorCommand {
    static constexpr const char* usageLine = "usage: ombry doctor [--json]";

    static int run(const std::vector<std::string>& arguments, ToolContext& context);
};

}  // namespace OmbryCLI
