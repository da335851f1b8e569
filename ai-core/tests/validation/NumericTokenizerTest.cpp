/*
 * Pins the exact token sequences the tokenizer produces, then the contents of the lexicon whose
 * unit patterns are written in the same tokens. Sequences are compared whole, so a missing or
 * extra boundary fails just like a wrong number. The lexicon tests index unit patterns by
 * position, so they depend on order as well as on size.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ai-core/validation/AINumericLexicon.h"
#include "ai-core/validation/NumericTokenizer.h"

using namespace VarekAICore;

namespace {

// Infinity equals itself, so an expected token holding it can be matched with ==, which NaN would
// not allow.
constexpr double unreadable = std::numeric_limits<double>::infinity();
NumericToken n(double value) {
    return NumericToken::number(value);
}
NumericToken w(const char* text) {
    return NumericToken::word(text);
}
NumericToken s(const char* text) {
    return NumericToken::symbol(text);
}
const NumericToken b = NumericToken::boundary();

}  // namespace

// Spaces join digits only in groups of three: "12 345 678" is one number, "12 3456" is two. A
// comma and a point both start decimals, so "1,234" is 1.234. A minus survives as a symbol before
// a leading number but not between digits or letters, as in "10-20".
TEST(NumericTokenizerTest, TokenSequences) {
    struct Case {
        const char* text;
        std::vector<NumericToken> tokens;
    } cases[] = {
        {"1 234,50 €", {n(1234.5), s("€")}},
        {"1,234", {n(1.234)}},
        {"1.000", {n(1.0)}},
        {".5", {b, n(5)}},
        {"12 345 678", {n(12345678)}},
        {"12 3456", {n(12), n(3456)}},
        {"1\u00A0234\u202F567", {n(1234567)}},
        {"-5 °C", {s("-"), n(5), s("°"), w("c")}},
        {"(-5)", {b, s("-"), n(5), b}},
        {"\u22125", {s("-"), n(5)}},
        {"10-20", {n(10), n(20)}},
        {"COVID-19", {w("covid"), n(19)}},
        {"vingt-cinq", {w("vingt"), w("cinq")}},
        {"m²", {w("m"), n(unreadable)}},
        {"½", {n(unreadable)}},
        {"Ⅻ ①", {n(unreadable), n(unreadable)}},
        {"٣", {n(3)}},
        {"१२", {n(12)}},
        {"１２％", {n(12), s("%")}},
        {"Kilomètres Par Heure", {w("kilometres"), w("par"), w("heure")}},
        {"À", {w("à")}},
        {"d'heure", {w("d"), w("heure")}},
        {"1h30", {n(1), w("h"), n(30)}},
        {"10:30", {n(10), s(":"), n(30)}},
        {"a\r\nb", {w("a"), w("b")}},
        {"a\nb", {w("a"), b, w("b")}},
        {"« x » ; ! ? \"", {b, w("x"), b, b, b, b, b}},
        {"+3 $ 5/2", {n(3), n(5), s("/"), n(2)}},
        {"", {}},
    };
    for (const auto& test : cases) EXPECT_EQ(numericTokens(test.text), test.tokens) << test.text;
}

TEST(NumericTokenizerTest, HostileNumerals) {
    // Thousands of digits overflow to +infinity; a long zero fraction reads as a number.
    std::string digits(5'000, '9');
    // 5,000 nines lie far beyond the largest double, about 1.8e308.
    EXPECT_EQ(numericTokens(digits), std::vector<NumericToken>{n(unreadable)});
    EXPECT_EQ(numericTokens("0." + std::string(5'000, '0') + "1"), std::vector<NumericToken>{n(0)});
    // Exponents are not parsed, so this stays three small tokens instead of one overflowing
    // number.
    EXPECT_EQ(numericTokens("1e999"), (std::vector<NumericToken>{n(1), w("e"), n(999)}));
    // Control characters and invalid bytes emit nothing.
    EXPECT_EQ(numericTokens(std::string("\x01\x1b\xff", 3) + "7"), std::vector<NumericToken>{n(7)});
}

TEST(AINumericLexiconTest, StandardTables) {
    AINumericLexicon lexicon = AINumericLexicon::standard();
    EXPECT_EQ(lexicon.smallNumbers.size(), 50u);
    EXPECT_EQ(lexicon.approximations.size(), 11u);
    EXPECT_EQ(lexicon.ordinals.size(), 15u);
    EXPECT_EQ(lexicon.hourWords.size(), 7u);
    const auto& patterns = lexicon.unitPatterns;
    ASSERT_EQ(patterns.size(), 137u);
    // Slot i counts the patterns of i tokens, so lengths must stay at 3 or below. 45 + 39 + 53 =
    // 137 accounts for all patterns and leaves slot 0 empty.
    std::size_t counts[4] = {};
    for (const auto& entry : patterns) ++counts[entry.pattern.size()];
    EXPECT_EQ(counts[3], 45u);
    EXPECT_EQ(counts[2], 39u);
    EXPECT_EQ(counts[1], 53u);
    for (std::size_t at = 0; at < 45; ++at) EXPECT_EQ(patterns[at].unit, "km/h");
    EXPECT_EQ(patterns[0].pattern, (std::vector<NumericToken>{w("km"), s("/"), w("h")}));
    EXPECT_EQ(patterns[1].pattern, (std::vector<NumericToken>{w("km"), w("par"), w("heure")}));
    // Patterns run from longest to shortest: 45 + 39 = 84, so index 84 is the first one with a
    // single token.
    EXPECT_EQ(patterns[84].pattern, std::vector<NumericToken>{w("kmh")});
    EXPECT_EQ(patterns[84].unit, "km/h");
    EXPECT_EQ(patterns.back().unit, "km");
    for (const auto& entry : patterns)
        EXPECT_TRUE(entry.pattern.size() != 1 || entry.pattern[0] != w("a")) << entry.unit;
}

TEST(AINumericLexiconTest, AddingKeepsTheReceiverAndSortsStably) {
    AINumericLexicon base = AINumericLexicon::standard();
    // Only two of the four spellings become patterns, hence 137 + 2 = 139. The three-token one
    // lands at 45, behind the existing 45 of that length, and the one-token "mph" lands last at
    // 138.
    AINumericLexicon added = base.adding("mph", {"miles per hour", "mph", ".", ""});
    EXPECT_EQ(base.unitPatterns.size(), 137u);
    ASSERT_EQ(added.unitPatterns.size(), 139u);
    EXPECT_EQ(added.unitPatterns[45].unit, "mph");
    EXPECT_EQ(added.unitPatterns[45].pattern,
              (std::vector<NumericToken>{w("miles"), w("per"), w("hour")}));
    EXPECT_EQ(added.unitPatterns[138].unit, "mph");
    EXPECT_EQ(AINumericLexicon::Units::degreeCelsius, "°C");
}
