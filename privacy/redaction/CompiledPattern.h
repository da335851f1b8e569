#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace TermPrivacy {

// A regular expression in ICU syntax, compiled once: the rules of every redaction in the tree
// (the secret rules here, the personal-data rules and validators of the AI layer) are held as
// these. Immutable; matching from several threads at once is allowed, since each search makes
// its own matcher.
// Invariant: a search through matches() runs under matchingTimeLimit; one that outruns it gives
// nothing, so a caller never takes a partial list of matches for a complete one.
class CompiledPattern final {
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
    static std::optional<CompiledPattern> compile(std::string_view utf8Pattern,
                                                  bool caseInsensitive);
    static std::optional<CompiledPattern> compile(const icu::UnicodeString& pattern,
                                                  bool caseInsensitive);

    const icu::RegexPattern& regex() const { return *regex_; }

    // Every non-overlapping match over the whole text, left to right, as the range of capture
    // group `group` (0: the whole match; a match in which the group took no part is left out);
    // nothing when the search outruns the time limit or the engine fails.
    std::optional<std::vector<Match>> matches(const icu::UnicodeString& text,
                                              std::int32_t group = 0) const;

  private:
    explicit CompiledPattern(std::unique_ptr<icu::RegexPattern> regex) : regex_(std::move(regex)) {}

    std::unique_ptr<const icu::RegexPattern> regex_;
};

}  // namespace TermPrivacy
