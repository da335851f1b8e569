// What a coding agent in a pane is doing, as the agent hub and the menu-bar activity show it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class AgentState { working, waitingForInput, waitingForPermission, error, ended };

struct AgentStates {
    static constexpr std::array<AgentState, 5> allCases = {
        AgentState::working, AgentState::waitingForInput, AgentState::waitingForPermission,
        AgentState::error, AgentState::ended};

    // Its JSON form: "working", "waitingForInput", "waitingForPermission", "error", "ended".
    static std::string_view rawValue(AgentState state);
    // Exact, case-sensitive.
    static std::optional<AgentState> fromRawValue(std::string_view text);
    // "Working", "Waiting for you", "Needs approval", "Error", "Ended".
    static std::string_view title(AgentState state);
    // Waiting for the user, asking for approval and an error need attention.
    static bool needsAttention(AgentState state);
};

}  // namespace OmbryLibrary
