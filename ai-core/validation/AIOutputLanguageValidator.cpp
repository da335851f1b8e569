/*
 * Accepts an answer when the recognizer's dominant language begins with the expected code, and
 * lets a text below the minimum length through before the recognizer is called.
 */
#include "ai-core/validation/AIOutputLanguageValidator.h"

#include "ai-core/base/UnicodeText.h"
#include "ai-core/validation/AIValidationFailures.h"

namespace VarekAICore {

AIOutputLanguageValidator::AIOutputLanguageValidator(std::string expectedLanguageCode,
                                                     std::int64_t minimumCharacters,
                                                     AILanguageRecognizer recognizer)
    : expectedLanguageCode_(lowercased(expectedLanguageCode)),
      minimumCharacters_(minimumCharacters),
      recognizer_(std::move(recognizer)) {}

// A minimum of zero or less turns the length test off; testing its sign first also keeps a
// negative minimum from becoming a huge unsigned number in the cast.
AIValidationResult AIOutputLanguageValidator::validate(const std::string& text,
                                                       const AITurnEvidence&) const {
    // A text of fewer bytes than the minimum has fewer characters too; skip counting it.
    if (minimumCharacters_ > 0 &&
        (text.size() < static_cast<std::size_t>(minimumCharacters_) ||
         static_cast<std::int64_t>(graphemeCount(text)) < minimumCharacters_))
        return std::nullopt;
    std::optional<std::string> dominant = recognizer_(text);
    // The recognizer's code is compared as it comes, so it must be lowercase to match the stored
    // one.
    if (!dominant || !dominant->starts_with(expectedLanguageCode_))
        return AIValidationFailures::wrongLanguage();
    return std::nullopt;
}

}  // namespace VarekAICore
