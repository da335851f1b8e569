// The agent states' raw values and titles.
#include "OmbryLibrary/agent/AgentState.h"

#include "common/RawValueLookup.h"

namespace OmbryLibrary {
namespace {

// One state's texts and its attention flag, which also puts the state in the first rank of
// AgentStatusBoard::sortedStatuses.
struct StateRow {
    std::string_view rawValue;
    std::string_view title;
    bool needsAttention;
};

// The rows follow the order of the AgentState enumerators, because rowOf indexes by value:
// AgentState::error is 3 and takes the fourth row. A new state needs a row here and an entry in
// allCases.
constexpr std::array<StateRow, 5> stateTable = {{
    {"working", "Working", false},
    {"waitingForInput", "Waiting for you", true},
    {"waitingForPermission", "Needs approval", true},
    {"error", "Error", true},
    {"ended", "Ended", false},
}};

const StateRow& rowOf(AgentState state) {
    return stateTable[static_cast<std::size_t>(state)];
}

}  // namespace

std::string_view AgentStates::rawValue(AgentState state) {
    return rowOf(state).rawValue;
}

std::optional<AgentState> AgentStates::fromRawValue(std::string_view text) {
    return OmbryCommon::caseWithRawValue(allCases, text, &AgentStates::rawValue);
}

std::string_view AgentStates::title(AgentState state) {
    return rowOf(state).title;
}

bool AgentStates::needsAttention(AgentState state) {
    return rowOf(state).needsAttention;
}

}  // namespace OmbryLibrary
