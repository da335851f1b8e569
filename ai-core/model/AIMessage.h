#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai-core/base/StringRecord.h"
#include "ai-core/identifiers/AIIdentifiers.h"
#include "ai-core/tools/AIToolCall.h"

namespace VarekAICore {

// One message of a conversation.
struct AIMessage {
    struct Role : StringRecord<Role> {
        using StringRecord::StringRecord;
        static const Role system, user, assistant, tool;
    };

    Role role;
    std::string content;
    std::vector<AIToolCall> toolCalls;
    std::optional<std::string> toolCallID;
    std::optional<std::string> toolName;
    std::set<AIDataClass> dataClasses;

    bool operator==(const AIMessage&) const = default;

    static AIMessage make(Role role, std::string content) {
        return AIMessage{std::move(role), std::move(content), {}, {}, {}, {}};
    }
    static AIMessage user(std::string content) { return make(Role::user, std::move(content)); }
    static AIMessage system(std::string content) { return make(Role::system, std::move(content)); }
    static AIMessage assistant(std::string content, std::vector<AIToolCall> toolCalls) {
        AIMessage message = make(Role::assistant, std::move(content));
        message.toolCalls = std::move(toolCalls);
        return message;
    }
    static AIMessage tool(std::string toolCallID, std::string toolName, std::string content,
                          std::set<AIDataClass> dataClasses) {
        AIMessage message = make(Role::tool, std::move(content));
        message.toolCallID = std::move(toolCallID);
        message.toolName = std::move(toolName);
        message.dataClasses = std::move(dataClasses);
        return message;
    }
    static AIMessage tool(const AIToolCall& call, std::string content,
                          std::set<AIDataClass> dataClasses) {
        return tool(call.id, call.name, std::move(content), std::move(dataClasses));
    }
    // The output's citation identifiers are not carried into the message.
    static AIMessage tool(const AIToolCall& call, const AIToolOutput& output) {
        return tool(call.id, call.name, output.text, output.dataClasses);
    }
};

inline const AIMessage::Role AIMessage::Role::system{"system"};
inline const AIMessage::Role AIMessage::Role::user{"user"};
inline const AIMessage::Role AIMessage::Role::assistant{"assistant"};
inline const AIMessage::Role AIMessage::Role::tool{"tool"};

// JSON: keys "role", "content", "toolCalls", "toolCallID", "toolName", "dataClasses" in this
// order; the two optional keys are left out when absent, the lists always written. Reading
// requires "role", "content", "toolCalls" and "dataClasses" and ignores unknown keys.
void to_json(nlohmann::ordered_json& json, const AIMessage& message);
void from_json(const nlohmann::json& json, AIMessage& message);

}  // namespace VarekAICore
