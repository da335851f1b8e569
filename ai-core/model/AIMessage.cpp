/*
 * Converts messages to and from JSON. Writing goes through ordered_json, which keeps insertion
 * order, so the order of the assignments in to_json is the key order of the output; reading looks
 * keys up by name and accepts any order.
 */
#include "ai-core/model/AIMessage.h"

#include "ai-core/base/AIDecodingError.h"

namespace VarekAICore {

void to_json(nlohmann::ordered_json& json, const AIMessage& message) {
    json = nlohmann::ordered_json::object();
    json["role"] = message.role.rawValue;
    json["content"] = message.content;
    // Set to an array before the loop so that a message without calls writes [] and not null.
    json["toolCalls"] = nlohmann::ordered_json::array();
    for (const auto& call : message.toolCalls)
        json["toolCalls"].push_back(nlohmann::ordered_json(call));
    if (message.toolCallID) json["toolCallID"] = *message.toolCallID;
    if (message.toolName) json["toolName"] = *message.toolName;
    json["dataClasses"] = nlohmann::ordered_json::array();
    for (const auto& dataClass : message.dataClasses)
        json["dataClasses"].push_back(dataClass.rawValue);
}

void from_json(const nlohmann::json& json, AIMessage& message) {
    JSONRead::object(json, "AIMessage");
    message.role = AIMessage::Role(JSONRead::string(JSONRead::required(json, "role")));
    message.content = JSONRead::string(JSONRead::required(json, "content"));
    // The target may already hold a message, so lists are cleared and optional fields reset;
    // otherwise old calls would pile up and absent keys would keep old values.
    message.toolCalls.clear();
    for (const auto& call : JSONRead::array(JSONRead::required(json, "toolCalls")))
        message.toolCalls.push_back(call.get<AIToolCall>());
    message.toolCallID.reset();
    message.toolName.reset();
    if (auto value = JSONRead::optional(json, "toolCallID"))
        message.toolCallID = JSONRead::string(*value);
    if (auto value = JSONRead::optional(json, "toolName"))
        message.toolName = JSONRead::string(*value);
    message.dataClasses.clear();
    // Inserting into a set collapses repeated classes and loses the order of the JSON list.
    for (const auto& dataClass : JSONRead::array(JSONRead::required(json, "dataClasses")))
        message.dataClasses.insert(dataClass.get<AIDataClass>());
}

}  // namespace VarekAICore
