// Mapping a notify payload's type to an agent state.
#include "OmbryLibrary/agent/CodexNotifyPayload.h"

#include <chrono>

#include "OmbryLibrary/agent/AgentStatus.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// Reads a notify payload in one pass: the bytes are parsed, the "type" string picks the state, and
// the remaining members fill the event. An unknown type returns before anything else is read, so
// an event that leaves here has a state chosen from the payload.
std::optional<std::string> stringMember(const Json& object, std::string_view key) {
    return AgentRecordJSON::requiredString(object, key);
}

}  // namespace

std::optional<AgentEvent> CodexNotifyPayload::event(std::string_view bytes, std::string_view pane) {
    const auto document = StrictJSONObject::readDocument(bytes);
    if (!document || !document->is_object()) return std::nullopt;
    const auto type = stringMember(*document, "type");
    if (!type) return std::nullopt;

    AgentEvent event;
    if (*type == "agent-turn-complete") {
        event.state = AgentState::waitingForInput;
        // The folder is read for a finished turn only; approval events leave it unset.
        event.directory = stringMember(*document, "cwd");
    } else if (*type == "approval-requested" || *type == "exec-approval-request" ||
               *type == "apply-patch-approval-request") {
        event.state = AgentState::waitingForPermission;
    } else {
        return std::nullopt;
    }
    if (const auto message = stringMember(*document, "last-assistant-message"))
        event.message = AgentRecordJSON::firstCharacters(*message, AgentStatus::messageLimit);
    // The first key that yields a string wins, so "thread-id" beats "session-id" when both are
    // present. With none of them, the session stays unset.
    for (const std::string_view key : {"thread-id", "session-id", "conversation-id"})
        if ((event.sessionID = stringMember(*document, key))) break;
    event.pane = std::string(pane);
    event.agent = AgentKind::codex;
    event.source = AgentEvent::Source::hook;
    event.time = std::chrono::system_clock::now();
    return event;
}

}  // namespace OmbryLibrary
