/*
 * Checks how highlight rules are screened, compiled and run over one line of text. Tests build a
 * HighlightMatcher from hand-made rules or from the active rules of all presets, pass it a UTF-16
 * line, and compare the matches, which carry a rule index, a location and a length. The limits are
 * checked from both sides: rule count, searched length, match count and search effort. A slow-rule
 * callback, where a test needs one, is set before the first search.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "OmbryLibrary/config/HighlightConfiguration.h"
#include "OmbryLibrary/config/HighlightMatcher.h"
#include "OmbryLibrary/config/HighlightPatternShape.h"
#include "OmbryLibrary/config/HighlightRulesError.h"

using OmbryLibrary::HighlightConfiguration;
using OmbryLibrary::HighlightMatcher;
using OmbryLibrary::HighlightPreset;
using OmbryLibrary::HighlightPresets;
using OmbryLibrary::HighlightRule;
using OmbryLibrary::HighlightRulesError;
namespace Shape = OmbryLibrary::HighlightPatternShape;

namespace {

// The last member is the same for all hand-made rules, so they differ only in name and pattern.
HighlightRule ruleOf(const std::string& name, const std::string& pattern) {
    return {name, pattern, {1, 1, 1, 0.3f}};
}

// Widens each byte to one unit, which is right for ASCII only. In return, byte offsets and UTF-16
// offsets agree, and found() relies on that.
std::u16string utf16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The matched texts with their rule names.
std::vector<std::string> found(const HighlightMatcher& matcher, std::string_view line) {
    std::vector<std::string> texts;
    // Locations count UTF-16 units but are used here to cut the byte string, so the line must be
    // ASCII.
    for (const auto& match : matcher.matches(utf16(line)))
        texts.push_back(matcher.rules()[match.rule].name + ":" +
                        std::string(line.substr(static_cast<std::size_t>(match.location),
                                                static_cast<std::size_t>(match.length))));
    return texts;
}

std::vector<HighlightRule> allPresetRules() {
    HighlightConfiguration configuration;
    configuration.presets = HighlightPresets::allCases();
    return configuration.activeRules();
}

}  // namespace

TEST(HighlightMatcherTest, NestedRepetitionShapes) {
    // A pattern is refused when an open-ended repetition sits in a group that is itself repeated
    // without end, as in (a+)+. It passes if either side is bounded, as with (a+)? or (a{2,5})+.
    // Brackets and plus signs inside a character class or after a backslash don't count, and a
    // trailing lone backslash must be handled without reading past the end.
    const struct {
        std::u32string pattern;
        bool refused;
    } cases[] = {
        {U"(a+)+", true},      {U"(\\d+)*", true},  {U"((ab)*)+", true}, {U"(x{1,}){2,}", true},
        {U"(a+)?", false},     {U"(a|b)+", false},  {U"[(a+)]+", false}, {U"(ab){2}", false},
        {U"(a{2,5})+", false}, {U"(a\\+)+", false}, {U"(\\w++)*", true}, {U"(a++)", false},
        {U"(?:[ab]+)*", true}, {U"\\", false},      {U"(a)\\", false},   {U"((a)+)+", true},
    };
    for (const auto& each : cases)
        EXPECT_EQ(Shape::repeatsRepeatedGroup(each.pattern), each.refused)
            << std::string(each.pattern.begin(), each.pattern.end());
}

TEST(HighlightMatcherTest, PresetsFindTheirTexts) {
    const HighlightMatcher matcher(allPresetRules());
    // Near misses matter as much as hits. ERRORS is no whole word, 256 is out of range for an
    // address part, the shortened IPv6 forms are left plain, and deadbeef with its 8 digits is not
    // taken as a hash while the 40-digit one is. The full stop after the UUID stays outside the
    // match.
    const struct {
        const char* line;
        std::vector<std::string> expected;
    } cases[] = {
        {"ERROR disk FAILED, WARN: INFO NOTICE",
         {"error:ERROR", "error:FAILED", "warning:WARN", "info:INFO", "info:NOTICE"}},
        {"ERRORS and Error stay plain", {}},
        {"from 192.168.1.20/24 and 256.1.1.1", {"ipv4:192.168.1.20/24"}},
        {"addr fe80:0:0:0:202:b3ff:fe1e:8329 and ::1 and 2001:db8::",
         {"ipv6:fe80:0:0:0:202:b3ff:fe1e:8329"}},
        {"id 123e4567-e89b-12d3-a456-426614174000.", {"uuid:123e4567-e89b-12d3-a456-426614174000"}},
        {"commit 9fceb02d0ae598e95dc970b74767f19372d61af8 deadbeef 1234567",
         {"hash:9fceb02d0ae598e95dc970b74767f19372d61af8"}},
    };
    for (const auto& each : cases) EXPECT_EQ(found(matcher, each.line), each.expected) << each.line;
}

TEST(HighlightMatcherTest, EarlierRulesWinOverlapsWhole) {
    // The rule "line" would cover all 15 units, but "error" already holds units 0 to 5, so the
    // later match is dropped whole instead of being trimmed to the rest. The word at 6 to 10
    // touches nothing and stays. The boundary rule matches only empty ranges, and these give no
    // result.
    const HighlightMatcher matcher({HighlightPresets::rules(HighlightPreset::logs)[0],
                                    ruleOf("line", "^ERROR.*$"), ruleOf("word", "\\bdisk\\b"),
                                    ruleOf("boundary", "\\b")});
    EXPECT_EQ(found(matcher, "ERROR disk full"),
              (std::vector<std::string>{"error:ERROR", "word:disk"}));
}

TEST(HighlightMatcherTest, SearchesTheFirst4096UnitsAndKeeps512Matches) {
    const HighlightMatcher matcher({ruleOf("x", "x"), ruleOf("y", "y")});
    std::string line(5000, 'x');
    EXPECT_EQ(matcher.matches(utf16(line)).size(), HighlightMatcher::maximumMatches);
    // The four x begin at offset 4096, the first unit that is not searched.
    line = std::string(4096, '.') + "xxxx";
    EXPECT_TRUE(matcher.matches(utf16(line)).empty());
    line.clear();
    // 300 groups of 4 units make 1200, well inside the searched length, so only the match limit
    // applies: 300 for x leaves 212 of the 300 for y.
    for (int i = 0; i < 300; ++i) line += "y.x.";
    const auto matches = matcher.matches(utf16(line));
    ASSERT_EQ(matches.size(), 512u);
    // The first rule took all of its 300; the second stopped at the limit.
    EXPECT_EQ(
        std::count_if(matches.begin(), matches.end(), [](const auto& m) { return m.rule == 0; }),
        300);
    // In each group y stands before x although its rule comes later, so matches collected rule by
    // rule must still come back in line order.
    EXPECT_TRUE(std::is_sorted(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        return a.location < b.location;
    }));
    EXPECT_TRUE(matcher.matches(u"").empty());
}

TEST(HighlightMatcherTest, CountsRulesBeforeCompiling) {
    // The pattern "(" cannot compile, so getting the count message shows that the number of rules
    // is checked first.
    std::vector<HighlightRule> rules(65, ruleOf("bad", "("));
    try {
        HighlightMatcher matcher(rules);
        ADD_FAILURE();
    } catch (const HighlightRulesError& error) {
        EXPECT_STREQ(error.what(), "highlights.toml: more than 64 rules");
    }
    // Shrinking to 64 keeps the bad patterns, so the loop replaces each one; 64 rules are still
    // accepted.
    rules.resize(64, ruleOf("x", "x"));
    for (auto& each : rules) each = ruleOf("x", "x");
    EXPECT_NO_THROW(HighlightMatcher{rules});
}

// A pattern that passes the probes but backtracks polynomially on a long line: the search of
// that line stops at ICU's limit, the rule yields nothing there and is reported once; other
// rules and other lines are unaffected.
TEST(HighlightMatcherTest, SlowLineSearchGivesUpAndReportsOnce) {
    // The four digit runs can share one long row of digits in a great many ways, and with no x at
    // the end each of them fails.
    HighlightMatcher matcher({ruleOf("digits", "\\d+\\d+\\d+\\d+x"), ruleOf("word", "ok")});
    std::atomic<int> reports{0};
    std::string reported;
    // The callback refers to locals, so those must live as long as the matcher may search.
    matcher.setSlowRuleReport([&](const HighlightRule& rule) {
        reported = rule.name;
        ++reports;
    });
    // 3 + 4093 gives 4096 units, the longest text that is searched in full.
    const std::string line = "ok " + std::string(4093, '7');
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(found(matcher, line), (std::vector<std::string>{"word:ok"}));
    EXPECT_EQ(found(matcher, line), (std::vector<std::string>{"word:ok"}));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_LT(elapsed, std::chrono::seconds(2));  // unbounded, the search takes minutes
    EXPECT_EQ(reports.load(), 1);
    EXPECT_EQ(reported, "digits");
    // Giving up on one line does not switch the rule off: a short line still matches.
    EXPECT_EQ(found(matcher, "1234x"), (std::vector<std::string>{"digits:1234x"}));
    EXPECT_EQ(HighlightMatcher::tooSlowMessage("digits"),
              "rule “digits” is too slow (catastrophic backtracking?)");
}

// The line mixes real matches with near misses for the presets, and none of them may reach the
// search limit at full length.
TEST(HighlightMatcherTest, LongOrdinaryLinesStayWithinTheLimit) {
    HighlightMatcher matcher(allPresetRules());
    bool slow = false;
    matcher.setSlowRuleReport([&](const HighlightRule&) { slow = true; });
    std::string line;
    while (line.size() < 4096)
        line +=
            "2024-01-01 ERROR 10.0.0.1 fe80::1 123e4567-e89b-12d3-a456-426614174000 "
            "9fceb02d0ae598e9 aaaaaaaaaa 0000000000 ";
    EXPECT_FALSE(matcher.matches(utf16(line)).empty());
    EXPECT_FALSE(slow);
}

TEST(HighlightMatcherTest, SharedAcrossThreads) {
    const HighlightMatcher matcher(allPresetRules());
    const auto line = utf16("ERROR at 10.0.0.1 id 123e4567-e89b-12d3-a456-426614174000");
    const auto expected = matcher.matches(line);
    ASSERT_EQ(expected.size(), 3u);
    // Threads only count differences, and the total is read after all of them are joined, so the
    // check itself runs on the main thread.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (matcher.matches(line) != expected) ++wrong;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
