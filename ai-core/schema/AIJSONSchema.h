#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/tools/AIToolValue.h"

namespace VarekAICore {

// A JSON schema: the members of its top-level object. The supported subset (six types, nineteen
// keywords, at most 32 levels) is enforced by isSupported only; any object is a schema.
struct AIJSONSchema {
    AIToolValue::Object raw;

    bool operator==(const AIJSONSchema&) const = default;
    std::size_t hashValue() const { return AIToolValue::object(raw).hashValue(); }
    // The canonical text of the schema as one object value.
    std::string jsonText() const { return AIToolValue::object(raw).jsonText(); }

    // Readers: total, lenient about shapes they do not expect.
    std::optional<std::string> type() const;
    std::optional<std::string> description() const;
    std::map<std::string, AIJSONSchema> properties() const;
    std::vector<std::string> required() const;
    std::optional<std::vector<std::string>> enumValues() const;
    std::optional<AIJSONSchema> items() const;

    static constexpr int maximumDepth = 31;

    static bool isSupported(int depth, const AIJSONSchema& schema);
    static bool conforms(const AIToolValue& value, int depth, const AIJSONSchema& schema);
    static bool validates(const AIToolValue& value, int depth, const AIJSONSchema& schema) {
        return isSupported(depth, schema) && conforms(value, depth, schema);
    }

    // Builders.
    static AIJSONSchema string(std::optional<std::string> description = std::nullopt,
                               std::optional<std::vector<std::string>> enumValues = std::nullopt);
    static AIJSONSchema integer(std::optional<std::string> description = std::nullopt);
    static AIJSONSchema number(std::optional<std::string> description = std::nullopt);
    static AIJSONSchema boolean(std::optional<std::string> description = std::nullopt);
    static AIJSONSchema array(const AIJSONSchema& items,
                              std::optional<std::int64_t> minimumCount = std::nullopt,
                              std::optional<std::int64_t> maximumCount = std::nullopt,
                              std::optional<std::string> description = std::nullopt);
    // "required" is the given list, or every property name in ascending order.
    static AIJSONSchema object(const std::map<std::string, AIJSONSchema>& properties,
                               std::optional<std::vector<std::string>> required = std::nullopt,
                               std::optional<std::string> description = std::nullopt);
    static const AIJSONSchema& emptyObject();
};

// A tool offered to a model.
struct AIToolDefinition {
    std::string name;
    std::string description;
    AIJSONSchema parameters;

    bool operator==(const AIToolDefinition&) const = default;
};

// Whether x is a whole multiple of m in decimal arithmetic of 38 significant digits, reading
// both from their shortest decimal text; false when either cannot be read or the division fails.
bool isDecimalMultiple(double x, double m);

}  // namespace VarekAICore
