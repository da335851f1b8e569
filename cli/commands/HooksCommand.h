// `ombry hooks plan|install|remove [claude|codex] [--yes]`: the hook entries that make Claude
// Code and Codex report to Ombry through `ombry hook`. plan prints each target's status and the
// line difference an installation would make; install and remove print their difference, ask
// before writing (unless --yes), refuse a file that changed since it was shown, back the old
// file up and record the change in the agent audit log.
#pragma once

#include <string>
#include <vector>

#include "cli/commands/ToolContext.h"

namespace OmbryCLI {

struct HooksCommand {
    static constexpr const char* usageLine =
        "usage: ombry hooks plan|install|remove [claude|codex] [--yes]";

    // arguments: those after "hooks". The settings files are under HOME.
    static int run(const std::vector<std::string>& arguments, ToolContext& context);
};

}  // namespace OmbryCLI
