#pragma once

#include <cstdint>

#include "ai-core/runner/AIOutputValidator.h"

namespace VarekAICore {

// Rejects a blank answer ("empty") and one whose trimmed text has more user-perceived characters
// than the maximum ("too-long" with the maximum as its limit). Ignores the evidence.
// Invariant: maximumCharacters is at least 1 (smaller values are clamped).
class AILengthValidator final : public AIOutputValidator {
  public:
    explicit AILengthValidator(std::int64_t maximumCharacters)
        : maximumCharacters_(maximumCharacters < 1 ? 1 : maximumCharacters) {}

    std::int64_t maximumCharacters() const { return maximumCharacters_; }
    AIValidationResult validate(const std::string& text,
                                const AITurnEvidence& evidence) const override;

  private:
    std::int64_t maximumCharacters_;
};

}  // namespace VarekAICore
