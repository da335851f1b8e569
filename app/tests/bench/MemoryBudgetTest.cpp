#include "app/bench/MemoryBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/bench/MemoryBenchmarkTexts.h"

using namespace Ombry;

namespace {

struct Comparison {
    int status;
    std::string out;
    std::string err;
};

Comparison compare(const MemoryMetrics& metrics, const std::string& budget) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    const auto path = (folder.path / "budget.json").string();
    std::ofstream(path) << budget;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = metrics.compareWithBudget(path);
    std::fflush(stdout);
    return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

MemoryMetrics sample() {
    MemoryMetrics metrics;
    testing::internal::CaptureStdout();
    metrics.record("visible_pane_mib", 12.345);
    metrics.record("hidden_pane_mib", 150);
    metrics.record("reshow_ms_max", std::nan(""));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "visible_pane_mib: 12.35\nhidden_pane_mib: 150.00\nreshow_ms_max: nan\n");
    return metrics;
}

}  // namespace

TEST(MemoryBudgetTest, BudgetVerdicts) {
    const auto metrics = sample();
    struct Case {
        std::string budget;
        int status;
        std::string out;
    };
    const Case cases[] = {
        // Only the budgeted metrics, in measurement order; an equal value passes; an integer
        // maximum is a number; names never recorded are ignored.
        {R"({"max": {"hidden_pane_mib": 150, "visible_pane_mib": 12.345, "unknown": 1}})", 0,
         "PASS visible_pane_mib: 12.35 (max 12.35)\nPASS hidden_pane_mib: 150.00 (max 150.00)\n"},
        {R"({"max": {"hidden_pane_mib": 149.99}})", 1, "FAIL hidden_pane_mib: 150.00 (max 149.99)\n"},
        {R"({"max": {"reshow_ms_max": 1000}})", 1, "FAIL reshow_ms_max: nan (max 1000.00)\n"},
        {R"({"max": {}})", 0, ""},
    };
    for (const auto& c : cases) {
        const auto result = compare(metrics, c.budget);
        EXPECT_EQ(result.status, c.status) << c.budget;
        EXPECT_EQ(result.out, c.out) << c.budget;
        EXPECT_EQ(result.err, "") << c.budget;
    }
}

TEST(MemoryBudgetTest, UnreadableBudgetsEndWithStatusTwo) {
    const auto metrics = sample();
    for (const std::string budget :
         {"", "not json", "[1]", R"({"min": {}})", R"({"max": [1]})", R"({"max": {"a": "1"}})"}) {
        const auto result = compare(metrics, budget);
        EXPECT_EQ(result.status, 2) << budget;
        EXPECT_EQ(result.out, "") << budget;
        EXPECT_EQ(result.err.rfind("cannot read budget ", 0), 0u) << budget;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(metrics.compareWithBudget("/nonexistent/budget.json"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read budget /nonexistent/budget.json\n");
}

TEST(MemoryBudgetTest, JSONRoundsToTwoDecimalsWithSortedKeys) {
    MemoryMetrics metrics;
    testing::internal::CaptureStdout();
    metrics.record("zeta", 1.005);
    metrics.record("alpha", -2.375);
    metrics.record("mid", 3);
    testing::internal::GetCapturedStdout();
    const auto object = nlohmann::json::parse(metrics.json());
    EXPECT_EQ(object.size(), 3u);
    EXPECT_EQ(object.begin().key(), "alpha");
    EXPECT_DOUBLE_EQ(object["alpha"].get<double>(), -2.38);  // halves away from zero
    EXPECT_DOUBLE_EQ(object["mid"].get<double>(), 3);
}

TEST(MemoryBenchmarkTextsTest, FillAndScrollbackLines) {
    const auto fill = MemoryBenchmarkTexts::paneFill(-1);
    ASSERT_EQ(fill.size(), 71u);
    EXPECT_EQ(fill[0].rfind("\x1b[38;5;0mrow 0 pane -1 lorem ipsum ", 0), 0u);
    EXPECT_EQ(fill[69].substr(fill[69].size() - 6), "\x1b[0m\r\n");
    EXPECT_EQ(fill.back().size(), 101u);
    const auto line = MemoryBenchmarkTexts::compilerWarningLine(5);
    EXPECT_EQ(line.size(), 120u);
    EXPECT_EQ(line.rfind("5 Sources/Module5/File5.swift:5:5: warning: value '5' was never used; "
                         "consider replacing with '_' [-Wunused]   ", 0),
              0u);
    EXPECT_EQ(line.substr(116), "  \r\n");
}
