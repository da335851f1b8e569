// The JSON object a coding agent's hook command receives on its standard input, and the agent
// event it announces. Nothing in a payload is ever run: its texts only become event fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/agent/AgentEvent.h"
#include "OmbryLibrary/agent/JSONValue.h"

namespace OmbryLibrary {

struct ClaudeHookPayload {
    // Every member optional; members not listed are ignored.
    struct Input {
        std::optional<std::string> session_id;
        std::optional<std::string> transcript_path;
        std::optional<std::string> cwd;
        std::optional<std::string> hook_event_name;
        std::optional<std::string> message;
        std::optional<std::string> tool_name;
        std::optional<JSONValue> tool_input;  // JSON null reads as absent
        std::optional<std::string> notification_type;

        // The tool input's "command" member when it is a string.
        std::optional<std::string> command() const;
        // What a tool call acts on: its command, or the tool with its file, path, address,
        // pattern or query; the tool (or "a tool") alone otherwise.
        std::string subject() const;
    };

    // Nothing when the bytes are not one JSON object or a listed member has another type.
    static std::optional<Input> decode(std::string_view bytes);
    // The event the hook announces for the pane; nothing for an unlisted or missing event name.
    static std::optional<AgentEvent> event(const Input& input, std::string_view pane);
};

}  // namespace OmbryLibrary
