#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "privacy/redaction/CompiledPattern.h"

namespace VarekAICore {

// A regular expression in ICU syntax, compiled once and shared by every value that holds it
// (rules are copied freely; their expression is not): the privacy module's compiled pattern,
// with its failures said as the AI layer's errors. Immutable; matching from several threads at
// once is allowed.
// Invariant: every search runs under matchingTimeLimit; one that outruns it fails, so a caller
// never takes a partial list of matches for a complete one.
class AICompiledPattern final {
  public:
    using Match = TermPrivacy::CompiledPattern::Match;

    static constexpr std::int32_t matchingTimeLimit =
        TermPrivacy::CompiledPattern::matchingTimeLimit;

    // Nothing when the pattern does not compile.
    static std::shared_ptr<const AICompiledPattern> compile(std::string_view pattern,
                                                            bool caseInsensitive);

    const icu::RegexPattern& regex() const { return pattern_.regex(); }

    // Every non-overlapping match over the whole text, left to right, as the range of capture
    // group `group` (0: the whole match; matches without the group are left out). Fails with
    // AIError provider "bad-request" when the search outruns the time limit or the engine fails.
    std::vector<Match> matches(const icu::UnicodeString& text, std::int32_t group = 0) const;

    explicit AICompiledPattern(TermPrivacy::CompiledPattern pattern)
        : pattern_(std::move(pattern)) {}

  private:
    TermPrivacy::CompiledPattern pattern_;
};

}  // namespace VarekAICore
