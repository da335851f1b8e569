#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ai-core/base/StringRecord.h"
#include "ai-core/identifiers/AIIdentifiers.h"
#include "ai-core/tools/AIToolValue.h"

namespace VarekAICore {

// A model's request to run one tool.
struct AIToolCall {
    std::string id;
    std::string name;
    AIToolValue::Object arguments;

    bool operator==(const AIToolCall&) const = default;
    // The canonical text of the arguments as one object value.
    std::string argumentsJSON() const { return AIToolValue::object(arguments).jsonText(); }
};

// What a tool hands back.
struct AIToolOutput {
    std::string text;
    std::set<std::string> citationIDs;
    std::set<AIDataClass> dataClasses;

    AIToolOutput(std::string text, std::set<std::string> citationIDs)
        : text(std::move(text)), citationIDs(std::move(citationIDs)) {}
    bool operator==(const AIToolOutput&) const = default;
};

// The declared kind of side effect of a tool; any text is an effect.
struct AIToolEffect : StringRecord<AIToolEffect> {
    using StringRecord::StringRecord;
    static const AIToolEffect readOnly, write, destructive, externalSend, financial;
    static const std::vector<AIToolEffect>& all();
    bool hasSideEffects() const { return rawValue != "read-only"; }
};

// JSON forms. A tool value is one JSON value of the matching kind; decoding refuses values
// nested deeper than AIToolValue::maximumParseDepth.
void to_json(nlohmann::json& json, const AIToolValue& value);
void from_json(const nlohmann::json& json, AIToolValue& value);
// A tool call is written with its keys in the order "id", "name", "arguments".
void to_json(nlohmann::ordered_json& json, const AIToolCall& call);
void from_json(const nlohmann::json& json, AIToolCall& call);
void from_json(const nlohmann::ordered_json& json, AIToolCall& call);

}  // namespace VarekAICore
