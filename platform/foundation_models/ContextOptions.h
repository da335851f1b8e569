// What a request asks of the model beyond sampling: whether the answer schema is written into
// the prompt, and how much the model reasons first. Absent fields leave the model's choice.
#pragma once

#include <optional>

namespace OmbryFoundationModels {

struct ContextOptions {
    enum class ReasoningLevel { light, moderate, deep };

    std::optional<bool> includeSchemaInPrompt;
    std::optional<ReasoningLevel> reasoningLevel;

    bool operator==(const ContextOptions&) const = default;
};

}  // namespace OmbryFoundationModels
