// Reads a notification a pane showed (a title and a body) for signs of its coding agent's state.
#pragma once

#include <optional>
#include <string_view>

#include "OmbryLibrary/agent/AgentEvent.h"

namespace OmbryLibrary {

struct AgentTerminalSignal {
    // The agent is the one given; without one, a mention of either of the two hook-reporting
    // agents names it, and nothing else does. Source terminal, time now.
    static std::optional<AgentEvent> event(std::string_view title, std::string_view body,
                                           std::optional<AgentKind> agent, std::string_view pane);
};

}  // namespace OmbryLibrary
