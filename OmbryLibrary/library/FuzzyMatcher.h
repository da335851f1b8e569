// The application's one fuzzy matcher. A query matches a candidate when its characters, lower-cased
// and without white space (the needle), appear in the lower-cased candidate in order; the score
// says how well, and callers sort highest first. Used by every filter field of the application:
// the action palette and catalogue, layouts, the library, the history filters, the host list, the
// timeline.
//
// Scoring, over user-perceived characters (extended grapheme clusters) compared as canonically
// equivalent text after full lower-casing in the root locale:
// - each needle character takes the earliest equal candidate character at or after the current
//   position (greedy, one pass, no other alignment is tried);
// - it earns a bonus: 9 at the candidate's start, 7 after a word separator (" -_/.:@"), 7 for a
//   capital after a lower-case letter ("gitStatus"), else 1; plus 2 x its place in the current
//   run of adjacent matches (2, 4, 6 ...; a gap starts a new run);
// - the score is 100 x the sum - min(candidate length, 99), so a shorter candidate wins a tie.
// An empty or all-blank query scores 0 against everything.
//
//   FuzzyMatcher::score("gs", "git status")            == 1990
//   FuzzyMatcher::score("gs", {"git status", "gs"})     == 2985 (the first field weighs 3/2)
//   FuzzyMatcher::Query query("gs"); query.score(row)  // prepare once, score every row
//
// Pure and stateless: any thread may call it. ASCII candidates take a fast path that gives
// exactly the scores of the Unicode path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

class FuzzyMatcher final {
  public:
    using Score = std::int64_t;

    // The characters after which a match counts as the start of a word.
    static constexpr std::string_view wordSeparators = " -_/.:@";
    static constexpr Score startBonus = 9;
    static constexpr Score wordStartBonus = 7;
    static constexpr Score plainBonus = 1;
    static constexpr Score runStep = 2;
    static constexpr Score totalScale = 100;
    // The length penalty stays below totalScale, so it only orders equal totals.
    static constexpr Score maximumLengthPenalty = 99;
    // Field weights, halved: the first field counts 3/2, the others 2/2.
    static constexpr Score firstFieldWeight = 3;
    static constexpr Score otherFieldWeight = 2;

    // A query prepared once (lower-cased, white space dropped, split into characters) and scored
    // against many candidates.
    class Query final {
      public:
        explicit Query(std::string_view text);

        // Nothing when the candidate does not match.
        std::optional<Score> score(std::string_view candidate) const;
        // The best weighted score over an item's fields (its main text first); nothing when no
        // field matches or there are none.
        std::optional<Score> score(std::span<const std::string_view> fields) const;
        std::optional<Score> score(std::initializer_list<std::string_view> fields) const;

        // True for an empty or all-blank query: every candidate scores 0.
        bool matchesEverything() const { return characters_.empty(); }

      private:
        friend class FuzzyMatcher;
        // Each needle character in its canonical composition (UTF-16).
        std::vector<std::u16string> characters_;
        // The needle as bytes when every character is one ASCII character.
        std::optional<std::string> ascii_;
    };

    static std::optional<Score> score(std::string_view query, std::string_view candidate);
    static std::optional<Score> score(std::string_view query,
                                      std::span<const std::string_view> fields);
    static std::optional<Score> score(std::string_view query,
                                      std::initializer_list<std::string_view> fields);

    // One field's score weighted by its place in the item.
    static Score weighted(Score score, bool firstField);

    // The score through the Unicode path alone, whatever the text; for checking the fast path.
    static std::optional<Score> unicodeScore(const Query& query, std::string_view candidate);
    // The score for an ASCII candidate without a CR LF pair; nothing else may come here.
    static std::optional<Score> asciiScore(const Query& query, std::string_view candidate);
    // Whether a candidate may take the fast path: ASCII bytes and no CR LF (one character).
    static bool takesAsciiPath(std::string_view candidate);
    // 100 x the sum of bonuses minus the length penalty.
    static Score finalScore(Score total, std::size_t candidateLength);
};

}  // namespace OmbryLibrary
