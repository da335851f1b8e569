// Agent statuses and their JSON form.
#include "OmbryLibrary/agent/AgentStatus.h"

namespace OmbryLibrary {

using namespace AgentRecordJSON;

std::optional<AgentStatus> AgentStatus::read(const Json& object) {
    const auto pane = requiredString(object, "pane");
    const auto agent = requiredString(object, "agent");
    const auto state = requiredString(object, "state");
    const auto since = requiredTimeStamp(object, "since");
    const auto updated = requiredTimeStamp(object, "updated");
    if (!pane || !agent || !state || !since || !updated) return std::nullopt;
    // The object can be searched directly here: had it not been a JSON object, "pane" would not
    // have been found and the function would have returned above.
    const auto hooks = object.find("hasHooks");
    if (hooks == object.end() || !hooks->is_boolean()) return std::nullopt;
    const auto kind = AgentKinds::fromRawValue(*agent);
    const auto current = AgentStates::fromRawValue(*state);
    if (!kind || !current) return std::nullopt;
    // Filled by position. The three empty values are message, sessionID and directory, which are
    // read next; the order of since and updated is not checked.
    AgentStatus status{*pane, *kind, *current, {}, {}, {}, *since, *updated, hooks->get<bool>()};
    if (!readOptionalString(object, "message", status.message) ||
        !readOptionalString(object, "sessionID", status.sessionID) ||
        !readOptionalString(object, "directory", status.directory))
        return std::nullopt;
    // Restores the length limit for records written elsewhere: a message of 301 user-perceived
    // characters keeps its first 300. An over-long message is shortened, not refused.
    if (status.message) status.message = firstCharacters(*status.message, messageLimit);
    return status;
}

// hasHooks is written even when false, because read requires it, while the three optional strings
// appear only when set.
Json AgentStatus::json() const {
    Json object = {{"pane", pane},
                   {"agent", AgentKinds::rawValue(agent)},
                   {"state", AgentStates::rawValue(state)},
                   {"since", timeStampJSON(since)},
                   {"updated", timeStampJSON(updated)},
                   {"hasHooks", hasHooks}};
    writeOptionalString(object, "message", message);
    writeOptionalString(object, "sessionID", sessionID);
    writeOptionalString(object, "directory", directory);
    return object;
}

}  // namespace OmbryLibrary
