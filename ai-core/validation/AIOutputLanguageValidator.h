#pragma once

#include <cstdint>
#include <string>

#include "ai-core/runner/AIOutputValidator.h"
#include "ai-core/validation/AILanguageRecognition.h"

namespace VarekAICore {

// Rejects an answer whose dominant language is not the expected one ("wrong-language"), or in
// which no language stands out. Texts shorter than the minimum (in user-perceived characters) are
// accepted without recognition. Ignores the evidence.
class AIOutputLanguageValidator final : public AIOutputValidator {
  public:
    // The code is stored lowercased; it matches as a prefix ("zh" accepts "zh-hant").
    AIOutputLanguageValidator(std::string expectedLanguageCode, std::int64_t minimumCharacters,
                              AILanguageRecognizer recognizer = dominantLanguageCode);

    const std::string& expectedLanguageCode() const { return expectedLanguageCode_; }
    std::int64_t minimumCharacters() const { return minimumCharacters_; }
    AIValidationResult validate(const std::string& text,
                                const AITurnEvidence& evidence) const override;

  private:
    std::string expectedLanguageCode_;
    std::int64_t minimumCharacters_;
    AILanguageRecognizer recognizer_;
};

}  // namespace VarekAICore
