#include "ai-core/redaction/AICompiledPattern.h"

#include "ai-core/errors/AIError.h"

namespace VarekAICore {

std::shared_ptr<const AICompiledPattern> AICompiledPattern::compile(std::string_view pattern,
                                                                    bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> regex(icu::RegexPattern::compile(
        source, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !regex) return nullptr;
    return std::make_shared<const AICompiledPattern>(std::move(regex));
}

std::vector<AICompiledPattern::Match> AICompiledPattern::matches(
    const icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(regex_->matcher(text, status));
    if (U_FAILURE(status) || !matcher) throw AIError::provider(AIProviderErrorCategory::badRequest);
    matcher->setTimeLimit(matchingTimeLimit, status);
    std::vector<Match> found;
    while (matcher->find(status)) {
        std::int32_t start = matcher->start(status);
        std::int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        found.push_back(Match{start, end - start});
    }
    // A time-out ends find() with a failure status: the list would be incomplete.
    if (U_FAILURE(status)) throw AIError::provider(AIProviderErrorCategory::badRequest);
    return found;
}

}  // namespace VarekAICore
