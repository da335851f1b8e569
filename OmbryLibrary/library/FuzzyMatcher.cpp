// The fuzzy matcher's face, the prepared query and the ASCII fast path.
#include "OmbryLibrary/library/FuzzyMatcher.h"

#include <algorithm>
#include <array>

#include "OmbryLibrary/library/FuzzyMatcherUnicode.h"
#include "OmbryLibrary/library/LibraryText.h"

namespace OmbryLibrary {
namespace {

// The ASCII characters with the White_Space property.
bool isASCIIWhitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Changes only A to Z, whatever the C locale; every other byte comes back as it is.
constexpr char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Built at compile time from wordSeparators. Those must stay ASCII, because a larger index would
// run past the 128 entries and stop the constant evaluation.
constexpr std::array<bool, 128> separatorTable() {
    std::array<bool, 128> table{};
    for (const char c : FuzzyMatcher::wordSeparators) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 128> isSeparator = separatorTable();

}  // namespace

// Both branches fill characters_; ascii_ stays unset only when some needle character is outside
// ASCII.
FuzzyMatcher::Query::Query(std::string_view text) {
    if (isASCII(text)) {
        std::string needle;
        for (const char c : text)
            if (!isASCIIWhitespace(c)) needle.push_back(lowered(c));
        for (const char c : needle) characters_.emplace_back(1, static_cast<char16_t>(c));
        ascii_ = std::move(needle);
        return;
    }
    // A query with non-ASCII text can still yield an ASCII needle: the Kelvin sign U+212A
    // lower-cases to "k", and a no-break space is dropped. The loop below finds such cases, so
    // that the fast path can serve them too.
    characters_ = FuzzyMatcherUnicode::needleCharacters(text);
    std::string needle;
    for (const auto& character : characters_) {
        if (character.size() != 1 || character.front() >= 0x80) return;
        needle.push_back(static_cast<char>(character.front()));
    }
    ascii_ = std::move(needle);
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::Query::score(std::string_view candidate) const {
    // Has to come first: with an empty needle the scan would return just the length penalty, -10
    // for a ten-character candidate instead of 0.
    if (characters_.empty()) return 0;
    if (takesAsciiPath(candidate)) return asciiScore(*this, candidate);
    return FuzzyMatcherUnicode::score(characters_, candidate);
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::Query::score(
    std::span<const std::string_view> fields) const {
    std::optional<Score> best;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const auto fieldScore = score(fields[index]);
        if (!fieldScore) continue;
        // The weight follows the position, not the first match: when field 0 does not match, field
        // 1 still gets the lower weight. For "gs" over {"git status", "gs"} the values are 1990 *
        // 3 / 2 = 2985 and 1598 * 2 / 2 = 1598, so 2985 is returned.
        const Score value = weighted(*fieldScore, index == 0);
        if (!best || value > *best) best = value;
    }
    return best;
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::Query::score(
    std::initializer_list<std::string_view> fields) const {
    return score(std::span<const std::string_view>(fields.begin(), fields.size()));
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::score(std::string_view query,
                                                       std::string_view candidate) {
    return Query(query).score(candidate);
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::score(std::string_view query,
                                                       std::span<const std::string_view> fields) {
    return Query(query).score(fields);
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::score(
    std::string_view query, std::initializer_list<std::string_view> fields) {
    return Query(query).score(fields);
}

FuzzyMatcher::Score FuzzyMatcher::weighted(Score score, bool firstField) {
    // Multiplying before halving keeps the 3/2 in whole numbers; an odd score loses its half, so
    // 1097 becomes 3291 / 2 = 1645.
    return score * (firstField ? firstFieldWeight : otherFieldWeight) / 2;
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::unicodeScore(const Query& query,
                                                              std::string_view candidate) {
    if (query.characters_.empty()) return 0;
    return FuzzyMatcherUnicode::score(query.characters_, candidate);
}

bool FuzzyMatcher::takesAsciiPath(std::string_view candidate) {
    // CR LF is one grapheme cluster but two bytes, so counting bytes would give another length and
    // other positions than the Unicode path.
    return isASCII(candidate) && candidate.find("\r\n") == std::string_view::npos;
}

std::optional<FuzzyMatcher::Score> FuzzyMatcher::asciiScore(const Query& query,
                                                            std::string_view candidate) {
    if (query.characters_.empty()) return 0;
    // A needle character outside ASCII never equals an ASCII character.
    if (!query.ascii_) return std::nullopt;
    const std::string& needle = *query.ascii_;
    // One byte is one character here, which holds only for candidates that pass takesAsciiPath;
    // isSeparator is indexed by these bytes as well.
    const std::size_t n = candidate.size();
    const std::size_t m = needle.size();
    std::size_t p = 0;
    std::size_t k = 0;
    Score run = 0;
    Score total = 0;
    while (p < n && k < m) {
        const char wanted = needle[k];
        std::size_t j = p;
        // After a match p is the position right behind it, so equality at p itself continues the
        // run and anything found further on starts a new one.
        if (lowered(candidate[p]) != wanted) {
            j = p + 1;
            while (j < n && lowered(candidate[j]) != wanted) ++j;
            if (j == n) return std::nullopt;
            run = 0;
        }
        Score bonus = plainBonus;
        if (j == 0) {
            bonus = startBonus;
        } else {
            // The preceding character is lower-cased before the test, as the Unicode path reads it
            // from its lowered text, so a capital after a capital earns 7 as well.
            const char before = lowered(candidate[j - 1]);
            const char own = candidate[j];
            if (isSeparator[static_cast<unsigned char>(before)] ||
                (before >= 'a' && before <= 'z' && own >= 'A' && own <= 'Z'))
                bonus = wordStartBonus;
        }
        run += 1;
        total += bonus + runStep * run;
        ++k;
        p = j + 1;
    }
    // The candidate ran out first, as with "gs" against "g", where p reaches 1 with k still 1.
    if (k < m) return std::nullopt;
    return finalScore(total, n);
}

FuzzyMatcher::Score FuzzyMatcher::finalScore(Score total, std::size_t length) {
    // One more point in the total is worth 100 and outweighs any penalty: a total of 20 gives 1990
    // at length 10 and 1901 at length 300.
    return totalScale * total - std::min<Score>(static_cast<Score>(length), maximumLengthPenalty);
}

}  // namespace OmbryLibrary
