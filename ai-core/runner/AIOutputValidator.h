#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-core/tools/AIToolExecution.h"

namespace VarekAICore {

// An output check's answer: a failure when it rejects the text, nothing when it accepts it.
using AIValidationResult = std::optional<AIValidationFailure>;

// Checks an answer's text against the turn's evidence.
class AIOutputValidator {
  public:
    virtual ~AIOutputValidator() = default;
    virtual AIValidationResult validate(const std::string& text,
                                        const AITurnEvidence& evidence) const = 0;
};

// Runs validators in order on the same text and evidence; the first rejection decides and the
// rest are not run. An empty chain accepts.
struct AIValidatorChain {
    std::vector<std::shared_ptr<AIOutputValidator>> validators;

    AIValidationResult validate(const std::string& text, const AITurnEvidence& evidence) const {
        for (const auto& validator : validators)
            if (auto failure = validator->validate(text, evidence)) return failure;
        return std::nullopt;
    }
};

}  // namespace VarekAICore
