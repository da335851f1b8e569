#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace VarekAICore {

// A regular expression in ICU syntax, compiled once and shared by every value that holds it
// (rules are copied freely; their expression is not). Immutable; matching from several threads
// at once is allowed, since each search makes its own matcher.
// Invariant: every search runs under matchingTimeLimit; one that outruns it fails, so a caller
// never takes a partial list of matches for a complete one.
class AICompiledPattern final {
  public:
    // A match as a UTF-16 range of the searched text.
    struct Match {
        std::int32_t location = 0;
        std::int32_t length = 0;
        bool operator==(const Match&) const = default;
    };

    // The limit of one search, in the engine's steps (each of the order of a millisecond).
    static constexpr std::int32_t matchingTimeLimit = 5'000;

    // Nothing when the pattern does not compile.
    static std::shared_ptr<const AICompiledPattern> compile(std::string_view pattern,
                                                            bool caseInsensitive);

    const icu::RegexPattern& regex() const { return *regex_; }

    // Every non-overlapping match over the whole text, left to right. Fails with AIError provider
    // "bad-request" when the search outruns the time limit or the engine fails.
    std::vector<Match> matches(const icu::UnicodeString& text) const;

    explicit AICompiledPattern(std::unique_ptr<icu::RegexPattern> regex)
        : regex_(std::move(regex)) {}

  private:
    std::unique_ptr<const icu::RegexPattern> regex_;
};

}  // namespace VarekAICore
