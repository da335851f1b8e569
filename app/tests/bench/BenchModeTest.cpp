#include "app/bench/BenchMode.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Ombry;
using Mode = BenchMode::Mode;
using Args = BenchMode::Arguments;

TEST(BenchModeTest, SwitchesAreTestedInOrder) {
    struct Case {
        Args arguments;
        std::optional<BenchMode::Choice> expected;
    };
    const Case cases[] = {
        {{"ombry"}, std::nullopt},
        {{"ombry", "--bench-pty", "f", "--bench-memory"}, BenchMode::Choice{Mode::pipeline, "f"}},
        {{"ombry", "--bench-memory", "--bench-pty", "f"}, BenchMode::Choice{Mode::pipeline, "f"}},
        // A path-taking switch that ends the line does not apply.
        {{"ombry", "--bench-render", "--bench-pty"}, BenchMode::Choice{Mode::render, ""}},
        {{"ombry", "--bench-engine"}, std::nullopt},
        {{"ombry", "--bench-predict", "--bench-history"}, BenchMode::Choice{Mode::history, ""}},
        {{"ombry", "--bench-render", "--bench-mlx"}, BenchMode::Choice{Mode::inlineModel, ""}},
        {{"ombry", "--bench-render", "--bench-predict"}, BenchMode::Choice{Mode::predict, ""}},
        {{"ombry", "--bench-engine", "x", "--bench-memory"}, BenchMode::Choice{Mode::memory, ""}},
        {{"ombry", "--bench-engine", "x", "--bench-render"}, BenchMode::Choice{Mode::render, ""}},
        // The value is used unchanged, even when it looks like a switch.
        {{"ombry", "--bench-engine", "--runs"}, BenchMode::Choice{Mode::engine, "--runs"}},
        // Exact, case-sensitive whole arguments; the program path is never a switch.
        {{"--bench-render"}, std::nullopt},
        {{"ombry", "--Bench-render", "--bench-render=1"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(BenchMode::choose(c.arguments), c.expected);
    }
    EXPECT_EQ(BenchMode::run({"ombry", "--snapshot", "x"}), std::nullopt);
}

TEST(BenchModeTest, ArgumentValueTakesTheFirstOccurrenceOnly) {
    EXPECT_EQ(BenchMode::argumentValue("--panes", {"p", "--panes", "3"}), "3");
    EXPECT_EQ(BenchMode::argumentValue("--panes", {"p", "--panes"}), std::nullopt);
    EXPECT_EQ(BenchMode::argumentValue("--panes", {"p", "--panes", "--panes", "5"}), "--panes");
    EXPECT_EQ(BenchMode::argumentValue("--panes", {"p", "--panes", "1", "--panes", "2"}), "1");
    EXPECT_EQ(BenchMode::argumentValue("--panes", {"p", "--pane", "1"}), std::nullopt);
    EXPECT_EQ(BenchMode::argumentValue("--panes", {}), std::nullopt);
}

TEST(BenchModeTest, IntegerOptions) {
    struct Case {
        Args arguments;
        std::int64_t expected;
    };
    const Case cases[] = {
        {{"p"}, 5},
        {{"p", "--runs"}, 5},                                   // last: the default
        {{"p", "--runs", "2", "--runs", "9"}, 2},               // the first occurrence
        {{"p", "--runs", "x", "--runs", "9"}, 5},               // later ones are never looked at
        {{"p", "--runs", "+7"}, 7},
        {{"p", "--runs", "-3"}, -3},
        {{"p", "--runs", "-"}, 5},
        {{"p", "--runs", "+"}, 5},
        {{"p", "--runs", "+-3"}, 5},
        {{"p", "--runs", "--3"}, 5},
        {{"p", "--runs", " 3"}, 5},
        {{"p", "--runs", "3 "}, 5},
        {{"p", "--runs", "3.0"}, 5},
        {{"p", "--runs", "0x10"}, 5},
        {{"p", "--runs", ""}, 5},
        {{"p", "--runs", "9223372036854775807"}, std::numeric_limits<std::int64_t>::max()},
        {{"p", "--runs", "-9223372036854775808"}, std::numeric_limits<std::int64_t>::min()},
        {{"p", "--runs", "9223372036854775808"}, 5},  // overflow
        {{"p", "--runs", "-9223372036854775809"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(BenchMode::intOption("--runs", c.arguments, 5), c.expected);
    }
}

TEST(BenchModeTest, DecimalOptions) {
    struct Case {
        std::string value;
        double expected;
    };
    const Case cases[] = {{"60", 60}, {"+2.5", 2.5}, {"-1", -1}, {"1e2", 100},
                          {"fast", 120}, {"", 120}, {"2,5", 120}, {"1.5x", 120}};
    for (const auto& c : cases)
        EXPECT_EQ(BenchMode::doubleOption("--fps", {"p", "--fps", c.value}, 120), c.expected)
            << c.value;
    EXPECT_EQ(BenchMode::doubleOption("--fps", {"p", "--fps"}, 120), 120);
}

TEST(BenchModeTest, CountsBelowTheMinimumWriteTheFailureLine) {
    struct Case {
        Args arguments;
        std::optional<std::int64_t> expected;
        std::string failure;
    };
    const Case cases[] = {
        {{"p", "--runs", "3"}, 3, ""},
        {{"p", "--runs", "x"}, 5, ""},
        {{"p", "--runs", "0"}, std::nullopt, "bench failed: --runs must be at least 1, not 0\n"},
        {{"p", "--runs", "-4"}, std::nullopt, "bench failed: --runs must be at least 1, not -4\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(BenchMode::countOption("--runs", c.arguments, 5), c.expected);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.failure);
    }
}

TEST(BenchModeTest, MedianIsTheUpperMiddleOfTheSortedRuns) {
    const RunDurations four({0.4, 0.1, 0.3, 0.2});
    EXPECT_EQ(four.median(), 0.3);  // the third-smallest of four
    EXPECT_EQ(four.minimum(), 0.1);
    EXPECT_EQ(RunDurations({0.5, 0.2, 0.9}).median(), 0.5);
    EXPECT_EQ(RunDurations({0.7}).median(), 0.7);
}
