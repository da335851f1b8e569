#include <gtest/gtest.h>

#include <random>

#include "OmbryLibrary/library/FuzzyMatcher.h"

namespace OmbryLibrary {
namespace {

TEST(FuzzyMatcher, GivesTheWorkedScores) {
    struct Case {
        std::string query, candidate;
        std::optional<FuzzyMatcher::Score> score;
    };
    const Case cases[] = {
        {"gs", "git status", 1990},
        {"GS", "Git Status", 1990},
        {"gst", "git status", 2490},
        {"gs", "gitStatus", 1991},
        {"ab", "ab", 1598},
        {"abc", "a-b-c", 2895},
        {"gco", "git checkout", 2288},
        {"bc", "ABC", 1997},
        {"", "", 0},
        {"  \t", "anything", 0},
        {"", "", 0},
        {"a", "", std::nullopt},
        {"abc", "ab", std::nullopt},
        {"ba", "ab", std::nullopt},
        {"g s", "git status", 1990},
        // Greedy: the first a is taken although the later one starts a word.
        {"ab", "xa_ab", 100 * (1 + 2 + 1 + 2) - 5},
        // One user-perceived character each, compared as canonically equivalent text.
        {"e\u0301", "caf\u00e9", 100 * (1 + 2) - 4},
        {"\u00c9", "e\u0301t\u00e9", 100 * (9 + 2) - 3},
        {"\u00e9", "e", std::nullopt},
        // The sharp s is lower-case (upper-casing changes it), so it starts no word.
        {"\u00df", "STRA\u00dfE", 100 * (1 + 2) - 6},
        // A capital after a lower-case letter outside ASCII.
        {"\u0434", "\u0431\u0414", 100 * (7 + 2) - 2},
        // CR LF is one character: "\n" alone does not find the pair's second half.
        {"x", "\r\nx", 100 * (1 + 2) - 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FuzzyMatcher::score(c.query, c.candidate), c.score)
            << c.query << " / " << c.candidate;
}

TEST(FuzzyMatcher, PenalisesLengthUpToNinetyNine) {
    const std::string long150 = "a" + std::string(149, 'x');
    const std::string long99 = "a" + std::string(98, 'x');
    EXPECT_EQ(FuzzyMatcher::score("a", long150), 100 * 11 - 99);
    EXPECT_EQ(FuzzyMatcher::score("a", long150), FuzzyMatcher::score("a", long99));
    EXPECT_GT(FuzzyMatcher::score("a", "ax"), FuzzyMatcher::score("a", "axx"));
}

TEST(FuzzyMatcher, ScoresTheBestWeightedField) {
    EXPECT_EQ(FuzzyMatcher::score("gs", {"git status", "gs"}), 2985);
    EXPECT_EQ(FuzzyMatcher::score("gs", {"nothing", "gs"}), 1598);
    EXPECT_EQ(FuzzyMatcher::score("gs", {"nothing", "none"}), std::nullopt);
    EXPECT_EQ(FuzzyMatcher::score("gs", std::span<const std::string_view>()), std::nullopt);
    // Halving drops the remainder: 1991 x 3 / 2 = 2986.5.
    EXPECT_EQ(FuzzyMatcher::score("gs", {"gitStatus"}), 2986);
    EXPECT_EQ(FuzzyMatcher::weighted(-3, false), -3);
}

TEST(FuzzyMatcher, PreparedQueryScoresLikeTheOneShotCall) {
    const FuzzyMatcher::Query query("Gi S");
    EXPECT_FALSE(query.matchesEverything());
    EXPECT_TRUE(FuzzyMatcher::Query(" \t").matchesEverything());
    for (const std::string_view candidate :
         {"git status", "GIT STATUS", "gis", "g", "caf\u00e9 git st"})
        EXPECT_EQ(query.score(candidate), FuzzyMatcher::score("Gi S", candidate)) << candidate;
}

// Random ASCII text, rich in separators, capitals, controls and CR LF pairs.
std::string randomText(std::mt19937& random, std::size_t maximumLength) {
    static constexpr std::string_view alphabet =
        "abcABCxyzXYZ -_/.:@\t\r\n\x01\x7f"
        "09gsGS";
    std::uniform_int_distribution<std::size_t> length(0, maximumLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (std::size_t i = length(random); i > 0; --i) text += alphabet[pick(random)];
    return text;
}

TEST(FuzzyMatcher, AsciiPathGivesExactlyTheUnicodeScores) {
    std::mt19937 random(20261217);
    std::size_t matched = 0;
    std::size_t fast = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string query = randomText(random, 4);
        const std::string candidate = randomText(random, 40);
        const FuzzyMatcher::Query prepared(query);
        const auto unicode = FuzzyMatcher::unicodeScore(prepared, candidate);
        ASSERT_EQ(prepared.score(candidate), unicode)
            << '"' << query << "\" / \"" << candidate << '"';
        if (FuzzyMatcher::takesAsciiPath(candidate)) {
            ++fast;
            ASSERT_EQ(FuzzyMatcher::asciiScore(prepared, candidate), unicode);
        }
        if (unicode) ++matched;
    }
    // The corpus exercises both outcomes and both paths.
    EXPECT_GT(matched, 2000u);
    EXPECT_GT(fast, 5000u);
    // Queries outside ASCII whose characters compose to ASCII take the fast path too.
    const FuzzyMatcher::Query kelvin("\u212a");  // KELVIN SIGN lower-cases to k
    EXPECT_EQ(kelvin.score("ok"), FuzzyMatcher::unicodeScore(kelvin, "ok"));
    EXPECT_EQ(kelvin.score("ok"), 100 * (1 + 2) - 2);
    const FuzzyMatcher::Query varia("\u1fef");  // canonically equivalent to the grave accent
    EXPECT_EQ(varia.score("a`"), FuzzyMatcher::unicodeScore(varia, "a`"));
    EXPECT_EQ(varia.score("a`"), 100 * (1 + 2) - 2);
}

}  // namespace
}  // namespace OmbryLibrary
