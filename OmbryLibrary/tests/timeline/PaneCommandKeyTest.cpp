#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_map>

#include "OmbryLibrary/timeline/PaneCommandKey.h"

namespace OmbryLibrary {
namespace {

TEST(PaneCommandKeyTest, millisecondsRoundHalvesAwayFromZero) {
    struct Case {
        double seconds;
        std::optional<std::int64_t> millis;
    };
    const Case cases[] = {
        {1.0005, 1001},  // half a millisecond past: the next one
        {1.0004, 1000},
        {-1.0005, -1001},
        {1'700'000'000.123, 1'700'000'000'123},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e17, std::nullopt},  // 1e20 ms: past 64 bits
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.seconds);
        const auto key = PaneCommandKey::make("ls", test.seconds);
        ASSERT_EQ(key.has_value(), test.millis.has_value());
        if (key) {
            EXPECT_EQ(key->millis, *test.millis);
        }
    }
    // 0.4 ms apart across a half: different keys.
    EXPECT_NE(PaneCommandKey::make("ls", 5.0003), PaneCommandKey::make("ls", 5.0007));
    // Trailing spaces matter.
    EXPECT_NE(PaneCommandKey::make("ls", 5), PaneCommandKey::make("ls ", 5));
}

TEST(PaneCommandKeyTest, historyEntryFindsTheLoggedCommand) {
    HistoryEntry entry;
    entry.command = "make test";
    entry.startedAt = HistoryEntry::fromUnix(1'700'000'000.25);
    std::unordered_map<PaneCommandKey, int, PaneCommandKey::Hash> index;
    index[*PaneCommandKey::make("make test", 1'700'000'000.2504)] = 1;
    index.insert_or_assign(*PaneCommandKey::make("make test", 1'700'000'000.2501),
                           2);  // later wins
    ASSERT_TRUE(PaneCommandKey::of(entry));
    EXPECT_EQ(index.at(*PaneCommandKey::of(entry)), 2);
}

TEST(PaneCommandKeyTest, blockScrollFromTheEndOfTheLog) {
    EXPECT_EQ(BlockScroll::commandsAfter(5, 2), 2);
    EXPECT_EQ(BlockScroll::commandsAfter(3, 7), 0);  // the log lost entries: the newest block
    EXPECT_EQ(BlockScroll::previousPromptSteps(2), 3);
    const std::vector<std::int64_t> rows = {0, 10, 20, 35, 50, 61, 70};
    // Five commands, target 2, last finished, seven blocks: position 3.
    EXPECT_EQ(BlockScroll::rowDelta(rows, 2, true), 35 - 70 - 2);
    EXPECT_EQ(BlockScroll::rowDelta(rows, 0, false), 70 - 70 - 2);
    EXPECT_FALSE(BlockScroll::rowDelta(rows, 6, true));  // cleared from the scrollback
    EXPECT_FALSE(BlockScroll::rowDelta({}, 0, false));
}

}  // namespace
}  // namespace OmbryLibrary
