// The tool's command table: `ombry COMMAND ARGS...`, the help texts of the tool and of each
// command, and the usage errors (one line, exit status 2).
#pragma once

#include <string>
#include <vector>

#include "cli/commands/ToolContext.h"

namespace OmbryCLI {

struct ToolCommands {
    // arguments: those after the program name.
    static int run(const std::vector<std::string>& arguments, ToolContext& context);
};

}  // namespace OmbryCLI
