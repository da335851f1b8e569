/*
 * Pins the generated benchmark history to exact values and checks the text that sums up latency
 * samples. One seed must give the same commands on every run, so a change in the number or order
 * of the generator's draws breaks the expected strings. The history spreads those commands over
 * its entries, whose session and start time follow from their place in the list.
 */
#include "app/bench/SampleHistory.h"

#include <gtest/gtest.h>

#include <set>

#include "app/bench/LatencySummary.h"

using namespace Ombry;

TEST(SampleHistoryTest, CommandsOfSeed42) {
    SplitMix64 generator(42);
    EXPECT_EQ(SampleHistory::commands(5, generator),
              (std::vector<std::string>{"swift test fix main", "python3 -m pytest tests index.ts",
                                        "cat app/1cm8", "ls -lh web",
                                        "rg --files feature/1wad main index.ts"}));
    const auto state = generator.state;
    EXPECT_TRUE(SampleHistory::commands(0, generator).empty());
    EXPECT_TRUE(SampleHistory::commands(-3, generator).empty());
    EXPECT_EQ(generator.state, state);  // nothing drawn for no commands
}

TEST(SampleHistoryTest, Directories) {
    EXPECT_EQ(SampleHistory::directory(0), "/Users/me/dev/project0/");
    EXPECT_EQ(SampleHistory::directory(5), "/Users/me/dev/project5/src");
    // The project number wraps after twenty: 299 - 14 * 20 = 19.
    EXPECT_EQ(SampleHistory::directory(299), "/Users/me/dev/project19/docs");
}

TEST(SampleHistoryTest, HistoryIsReproducibleAndShapedAsSpecified) {
    const auto first = SampleHistory::history(1200, 300, 42, 1'000'000'000);
    auto second = SampleHistory::history(1200, 300, 42, 2'000'000'000);
    ASSERT_EQ(first.size(), 1200u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        second[i].startedAt = first[i].startedAt;  // only the start times follow the clock
        ASSERT_EQ(first[i], second[i]) << i;
    }
    // A fresh generator with the history's seed draws the same 300 commands, which shows that the
    // first 300 entries take them in drawing order.
    SplitMix64 generator(42);
    const auto commands = SampleHistory::commands(300, generator);
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(first[i].command, commands[i]);
    // A session holds 500 entries: index 499 is still in s0 and index 500 opens s1.
    EXPECT_EQ(first[499].session, "s0");
    EXPECT_EQ(first[500].session, "s1");
    // One minute per entry: the newest starts 60 s before the given clock, the oldest 1200 * 60 =
    // 72,000 s before it.
    EXPECT_EQ(first.back().startedAtUnix(), 1'000'000'000 - 60);
    EXPECT_EQ(first.front().startedAtUnix(), 1'000'000'000 - 1200 * 60);
    std::set<std::string> distinct;
    for (const auto& entry : first) {
        distinct.insert(entry.command);
        const std::string& cwd = *entry.cwd;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(cwd.rfind(*entry.repoRoot + "/", 0), 0u) << cwd;
        EXPECT_EQ(std::count(entry.repoRoot->begin(), entry.repoRoot->end(), '/'), 4);
        EXPECT_TRUE(*entry.exitCode == 0 || *entry.exitCode == 1);
        EXPECT_GE(*entry.duration, 0);
        EXPECT_LT(*entry.duration, 5);
        EXPECT_EQ(entry.host, "mac");
    }
    // The 900 entries after the first 300 bring no new command.
    EXPECT_EQ(distinct.size(), 300u);
}

TEST(SampleHistoryTest, DistinctBeyondEntriesAndASingleCommand) {
    const auto few = SampleHistory::history(10, 50, 42, 0);
    std::set<std::string> commands;
    for (const auto& entry : few) commands.insert(entry.command);
    // The number of entries caps the distinct commands: ten entries, ten different ones.
    EXPECT_EQ(commands.size(), 10u);
    const auto single = SampleHistory::history(20, 1, 42, 0);
    for (const auto& entry : single) EXPECT_EQ(entry.command, single.front().command);
    EXPECT_TRUE(SampleHistory::history(0, 10, 42, 0).empty());
}

TEST(LatencySummaryTest, PercentilesOfTheSortedSamples) {
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i / 1000.0);  // 1 ms ... 100 ms, unsorted
    // The results match the sorted sample at index n * p: 100 * 0.5 = 50 is the 51st value, 51 ms,
    // and 100 * 0.99 = 99 is the last.
    EXPECT_EQ(LatencySummary::percentiles(hundred),
              "p50 51.0000 ms · p90 91.0000 ms · p99 100.0000 ms · max 100.0000 ms (n=100)");
    EXPECT_EQ(LatencySummary::p99Milliseconds(hundred), 100);
    EXPECT_EQ(LatencySummary::percentiles({0.0025}),
              "p50 2.5000 ms · p90 2.5000 ms · p99 2.5000 ms · max 2.5000 ms (n=1)");
}
