// Compiling a pattern and searching a whole text under the time limit.
#include "privacy/redaction/CompiledPattern.h"

namespace TermPrivacy {

std::optional<CompiledPattern> CompiledPattern::compile(std::string_view utf8Pattern,
                                                        bool caseInsensitive) {
    return compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                       utf8Pattern.data(), static_cast<std::int32_t>(utf8Pattern.size()))),
                   caseInsensitive);
}

std::optional<CompiledPattern> CompiledPattern::compile(const icu::UnicodeString& pattern,
                                                        bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> regex(icu::RegexPattern::compile(
        pattern, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !regex) return std::nullopt;
    return CompiledPattern(std::move(regex));
}

std::optional<std::vector<CompiledPattern::Match>> CompiledPattern::matches(
    const icu::UnicodeString& text, std::int32_t group) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(regex_->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return std::nullopt;
    matcher->setTimeLimit(matchingTimeLimit, status);
    std::vector<Match> found;
    while (matcher->find(status)) {
        const std::int32_t start = matcher->start(group, status);
        const std::int32_t end = matcher->end(group, status);
        if (U_FAILURE(status)) break;
        if (start < 0) continue;  // the group took no part in this match
        found.push_back(Match{start, end - start});
    }
    // A time-out ends find() with a failure status: the list would be incomplete.
    if (U_FAILURE(status)) return std::nullopt;
    return found;
}

}  // namespace TermPrivacy
