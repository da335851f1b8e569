// `ombry hook claude` (the hook payload on standard input) and `ombry hook codex PAYLOAD` (the
// notify argument): the payload becomes an agent event, which goes to the application through
// the agent socket records on the socket of OMBRY_SOCKET (token OMBRY_TOKEN, pane
// OMBRY_PANE_ID), within the bridge's two seconds. A delivered event is appended to the agent
// audit log; a Claude Code permission request that the application answers with a decision
// gets the permission answer printed on standard output. A payload the mapping does not track
// ends quietly with status 0.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/commands/ToolContext.h"

namespace OmbryCLI {

struct HookCommand {
    // The largest hook payload read from standard input.
    static constexpr std::size_t maximumPayloadBytes = 8 * 1024 * 1024;
    static constexpr std::chrono::seconds deadline{2};
    static constexpr const char* method = "agentEvent";
    static constexpr const char* usageLine = "usage: ombry hook claude | ombry hook codex PAYLOAD";

    // arguments: those after "hook".
    static int run(const std::vector<std::string>& arguments, ToolContext& context);
};

}  // namespace OmbryCLI
