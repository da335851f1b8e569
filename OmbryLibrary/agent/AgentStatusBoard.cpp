// Merging agent events into the board and its display order.
#include "OmbryLibrary/agent/AgentStatusBoard.h"

#include <algorithm>

namespace OmbryLibrary {
namespace {

// A lower rank sorts first: an error gives 0, working 1 and ended 2.
int rankOf(AgentState state) {
    if (AgentStates::needsAttention(state)) return 0;
    return state == AgentState::working ? 1 : 2;
}

}  // namespace

std::optional<AgentStatus> AgentStatusBoard::apply(const AgentEvent& event) {
    const auto found = statuses_.find(event.pane);
    const bool known = found != statuses_.end();
    // Returns before anything is touched, so an ignored terminal report does not move updated
    // either. Reports from the process are still merged.
    if (known && found->second.hasHooks && event.source == AgentEvent::Source::terminal &&
        event.state != AgentState::ended)
        return std::nullopt;

    AgentStatus status =
        known ? found->second : AgentStatus{event.pane, event.agent, event.state, {},   {},
                                            {},         event.time,  event.time,  false};
    // Must be worked out before the fields are overwritten below. If a pane is working since 10
    // and the same agent reports working at 20, since stays 10, updated becomes 20 and the caller
    // gets nothing.
    const bool changed = !known || status.state != event.state || status.agent != event.agent;
    if (changed) status.since = event.time;
    if (event.agent != AgentKind::other) status.agent = event.agent;
    status.state = event.state;
    status.updated = event.time;
    // An absent or empty message leaves the earlier one in place, whereas an empty sessionID or
    // directory would replace the stored value.
    if (event.message && !event.message->empty())
        status.message =
            AgentRecordJSON::firstCharacters(*event.message, AgentStatus::messageLimit);
    if (event.sessionID) status.sessionID = event.sessionID;
    if (event.directory) status.directory = event.directory;
    // Only ever set, never cleared; removing the status is what lets terminal reports count again.
    if (event.source == AgentEvent::Source::hook) status.hasHooks = true;

    // Stored even when nothing is returned, so the new time and texts are kept. The caller gets a
    // copy of the stored status.
    AgentStatus& stored = statuses_.insert_or_assign(event.pane, std::move(status)).first->second;
    if (!changed) return std::nullopt;
    return stored;
}

void AgentStatusBoard::removeStatus(std::string_view pane) {
    const auto found = statuses_.find(pane);
    if (found != statuses_.end()) statuses_.erase(found);
}

// The pointer leads into the map: a later apply for the pane changes what it points to, and
// removeStatus for that pane leaves it dangling.
const AgentStatus* AgentStatusBoard::status(std::string_view pane) const {
    const auto found = statuses_.find(pane);
    return found == statuses_.end() ? nullptr : &found->second;
}

std::vector<AgentStatus> AgentStatusBoard::sortedStatuses() const {
    std::vector<AgentStatus> sorted;
    sorted.reserve(statuses_.size());
    for (const auto& [pane, status] : statuses_) sorted.push_back(status);
    std::ranges::sort(sorted, [](const AgentStatus& left, const AgentStatus& right) {
        const int leftRank = rankOf(left.state), rightRank = rankOf(right.state);
        if (leftRank != rightRank) return leftRank < rightRank;
        // Statuses with equal rank and equal time come in no guaranteed order, as the sort is not
        // stable.
        return left.updated > right.updated;
    });
    return sorted;
}

}  // namespace OmbryLibrary
