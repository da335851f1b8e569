#include "ai-core/validation/AILengthValidator.h"

#include "ai-core/base/UnicodeText.h"
#include "ai-core/validation/AIValidationFailures.h"

namespace VarekAICore {

AIValidationResult AILengthValidator::validate(const std::string& text,
                                               const AITurnEvidence&) const {
    std::string_view trimmed = trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return AIValidationFailures::empty();
    // Counting stops being needed once every byte could be its own character within the limit.
    if (trimmed.size() > static_cast<std::size_t>(maximumCharacters_) &&
        static_cast<std::int64_t>(graphemeCount(trimmed)) > maximumCharacters_)
        return AIValidationFailures::tooLong(maximumCharacters_);
    return std::nullopt;
}

}  // namespace VarekAICore
