#include "ai-core/validation/AILengthValidator.h"

#include "ai-core/base/UnicodeText.h"
#include "ai-core/validation/AIValidationFailures.h"

namespace VarekAICore {

AIValidationResult AILengthValidator::validate(const std::string& text,
                                               const AITurnEvidence&) const {
    // Skip the leading whitespace; when nothing else is left the trimmed text is empty.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!isWhitespaceScalar(decodeScalar(text, next))) break;
        start = next;
    }
    if (start == text.size()) return AIValidationFailures::empty();
    // A text of no more bytes than the maximum has no more characters either: counting, and
    // trimming the end, are needed only past it (validating a growing answer stays cheap).
    if (text.size() - start <= static_cast<std::size_t>(maximumCharacters_)) return std::nullopt;
    std::string_view trimmed = trimWhitespaceAndNewlines(text);
    if (static_cast<std::int64_t>(graphemeCount(trimmed)) > maximumCharacters_)
        return AIValidationFailures::tooLong(maximumCharacters_);
    return std::nullopt;
}

}  // namespace VarekAICore
