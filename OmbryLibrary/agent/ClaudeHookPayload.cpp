// Reading a hook payload and mapping its event name to an agent state.
#include "OmbryLibrary/agent/ClaudeHookPayload.h"

#include <array>
#include <chrono>
#include <utility>

#include "OmbryLibrary/agent/StrictJSONObject.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// Turns a hook call's bytes into an AgentEvent in two steps: decode checks the JSON and fills an
// Input, then event picks a state from that Input and copies its texts over. The state comes from
// the event name alone, through this table, except that SessionEnd and Notification are settled in
// stateOf before the table is searched. A name found in neither place gives no event, so the call
// is dropped rather than reported with a guessed state. The functions share no state beyond the
// Input handed from one to the next.
constexpr std::array<std::pair<std::string_view, AgentState>, 9> stateOfEvent = {{
    {"SessionStart", AgentState::working},
    {"UserPromptSubmit", AgentState::working},
    {"PreToolUse", AgentState::working},
    {"PostToolUse", AgentState::working},
    {"SubagentStart", AgentState::working},
    {"PreCompact", AgentState::working},
    {"PermissionRequest", AgentState::waitingForPermission},
    {"Stop", AgentState::waitingForInput},
    {"StopFailure", AgentState::error},
}};

std::optional<AgentState> stateOf(const ClaudeHookPayload::Input& input) {
    if (!input.hook_event_name) return std::nullopt;
    const std::string& name = *input.hook_event_name;
    if (name == "SessionEnd") return AgentState::ended;
    if (name == "Notification") {
        // The space between the two texts keeps a word from forming across the join: "per" and
        // "mission" stay apart. Lowercasing both lets "Permission needed" match the search below.
        const std::string text = VarekAICore::lowercased(input.message.value_or("")) + " " +
                                 VarekAICore::lowercased(input.notification_type.value_or(""));
        return text.find("permission") != std::string::npos ? AgentState::waitingForPermission
                                                            : AgentState::waitingForInput;
    }
    for (const auto& [event, state] : stateOfEvent)
        if (event == name) return state;
    return std::nullopt;
}

}  // namespace

std::optional<ClaudeHookPayload::Input> ClaudeHookPayload::decode(std::string_view bytes) {
    const auto document = StrictJSONObject::readDocument(bytes);
    if (!document || !document->is_object()) return std::nullopt;
    Input input;
    using AgentRecordJSON::readOptionalString;
    // The chain stops at the first member that cannot be read, and the half-filled input is then
    // thrown away.
    if (!readOptionalString(*document, "session_id", input.session_id) ||
        !readOptionalString(*document, "transcript_path", input.transcript_path) ||
        !readOptionalString(*document, "cwd", input.cwd) ||
        !readOptionalString(*document, "hook_event_name", input.hook_event_name) ||
        !readOptionalString(*document, "message", input.message) ||
        !readOptionalString(*document, "tool_name", input.tool_name) ||
        !readOptionalString(*document, "notification_type", input.notification_type))
        return std::nullopt;
    const auto toolInput = document->find("tool_input");
    // A null tool_input is skipped here, so it leaves the field unset just as a missing one does,
    // while a value that JSONValue cannot take fails the whole payload.
    if (toolInput != document->end() && !toolInput->is_null()) {
        input.tool_input = JSONValue::read(*toolInput);
        if (!input.tool_input) return std::nullopt;
    }
    return input;
}

std::optional<std::string> ClaudeHookPayload::Input::command() const {
    if (!tool_input) return std::nullopt;
    const JSONValue* member = tool_input->member("command");
    if (!member || !member->string()) return std::nullopt;
    return *member->string();
}

std::string ClaudeHookPayload::Input::subject() const {
    const std::string name = tool_name.value_or("a tool");
    if (!tool_input || !tool_input->object()) return name;
    if (auto shown = command()) return *shown;
    // The order is the priority: an input with both "path" and "pattern" shows the path. A key
    // whose value is not a string is passed over for the next one.
    for (const std::string_view key : {"file_path", "path", "url", "pattern", "query"}) {
        const JSONValue* member = tool_input->member(key);
        if (member && member->string()) return name + " " + *member->string();
    }
    return name;
}

std::optional<AgentEvent> ClaudeHookPayload::event(const Input& input, std::string_view pane) {
    const auto state = stateOf(input);
    if (!state) return std::nullopt;
    AgentEvent event;
    event.pane = std::string(pane);
    event.agent = AgentKind::claudeCode;
    event.state = *state;
    // The payload's own message wins. Without one, a tool name such as Bash gives "Wants to use
    // Bash" while permission is awaited and "Using Bash" in other states.
    if (input.message)
        event.message = input.message;
    else if (input.tool_name)
        event.message = (*state == AgentState::waitingForPermission ? "Wants to use " : "Using ") +
                        *input.tool_name;
    event.sessionID = input.session_id;
    event.directory = input.cwd;
    event.tool = input.tool_name;
    event.source = AgentEvent::Source::hook;
    event.time = std::chrono::system_clock::now();
    return event;
}

}  // namespace OmbryLibrary
