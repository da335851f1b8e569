#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "privacy/redaction/CompiledPattern.h"

using TermPrivacy::CompiledPattern;
using Match = CompiledPattern::Match;

namespace {

TEST(CompiledPattern, MatchesAreUTF16RangesOfTheChosenGroup) {
    const struct {
        std::string pattern;
        bool caseInsensitive;
        std::string text;
        std::int32_t group;
        std::vector<Match> expected;
    } cases[] = {
        // Every non-overlapping match, left to right.
        {"ab", false, "ab xab ab", 0, {{0, 2}, {4, 2}, {7, 2}}},
        // The letter case counts only when asked.
        {"key", false, "KEY key", 0, {{4, 3}}},
        {"key", true, "KEY key", 0, {{0, 3}, {4, 3}}},
        // A capture group's range; a match where the group took no part is left out.
        {"id=(\\d+)|none", false, "id=12 none id=3", 1, {{3, 2}, {14, 1}}},
        // Ranges count UTF-16 units: "é" is one, the emoji two.
        {"x", false, "\xC3\xA9x\xF0\x9F\x98\x80x", 0, {{1, 1}, {4, 1}}},
        {"q", false, "nothing here", 0, {}},
    };
    for (const auto& row : cases) {
        const auto compiled = CompiledPattern::compile(row.pattern, row.caseInsensitive);
        ASSERT_TRUE(compiled) << row.pattern;
        const auto found = compiled->matches(icu::UnicodeString::fromUTF8(row.text), row.group);
        ASSERT_TRUE(found) << row.pattern;
        EXPECT_EQ(*found, row.expected) << row.pattern << " in " << row.text;
    }
}

TEST(CompiledPattern, APatternThatDoesNotCompileGivesNothing) {
    for (const char* broken : {"(", "[a-", "a{2,1}", "\\"}) {
        EXPECT_FALSE(CompiledPattern::compile(std::string(broken), false)) << broken;
    }
    const auto fromUnicode = CompiledPattern::compile(icu::UnicodeString(u"(?<"), true);
    EXPECT_FALSE(fromUnicode);
}

}  // namespace
