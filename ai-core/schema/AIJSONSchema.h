#pragma once

#include "tools/AIToolValue.h"

#include <string>

namespace VarekAICore {

// A JSON schema: the members of its top-level object.
struct AIJSONSchema {
    AIToolValue::Object raw;

    bool operator==(const AIJSONSchema&) const = default;
    // The canonical text of the schema as one object value.
    std::string jsonText() const { return AIToolValue::object(raw).jsonText(); }
};

// A tool offered to a model.
struct AIToolDefinition {
    std::string name;
    std::string description;
    AIJSONSchema parameters;

    bool operator==(const AIToolDefinition&) const = default;
};

}  // namespace VarekAICore
