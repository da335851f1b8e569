// The drawing benchmarks through the real program with OpenGL on the test's X server.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/tests/bench/BenchProgram.h"

using namespace Ombry::BenchTesting;

// Ten frames over two panes keep the run short; the timing values themselves are not judged, only
// the form of the output.
TEST(BenchModeDisplayTest, RenderPrintsItsLines) {
    const auto run = runOmbry({"--bench-render", "--frames", "10", "--panes", "2"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Matches the tail of one timing line, for example " 1.234 ms wall, 0.567 ms CPU per frame (10
    // frames)". The 10 repeats the --frames argument above, so the two must change together.
    const std::string perFrame = " [0-9]+\\.[0-9]{3} ms wall, [0-9]+\\.[0-9]{3} ms CPU per frame \\(10 frames\\)\n";
    // regex_match has to cover the whole output, so an extra, missing or reordered line fails. The
    // memory line prints a literal plus before the number, so a shrinking footprint such as
    // "+-0.3" still matches.
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex("accessibility text capture: disabled\n"
                            "draw, one line \\(progress bar\\):" + perFrame +
                            "draw, typing at prompt:" + perFrame +
                            "draw, scrolling output:" + perFrame +
                            "memory, 2 panes: \\+-?[0-9.]+ MiB footprint \\(-?[0-9.]+ MiB per pane\\), "
                            "GPU allocated [0-9.]+ MiB\n")))
        << run.out;
}

TEST(BenchModeDisplayTest, MemoryWritesTwentyMetricsAndComparesTheBudget) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    const auto json = (folder.path / "metrics.json").string();
    const auto budget = (folder.path / "budget.json").string();
    // One limit no real pane can meet and one far above any expected use, so a single run yields
    // both a FAIL and a PASS line. The temporary stream closes at the end of the statement, so the
    // file is complete before the program reads it.
    std::ofstream(budget) << R"({"max": {"hidden_pane_mib": -1, "app_baseline_mib": 100000}})";
    const auto run = runOmbry({"--bench-memory", "--panes", "1", "--json", json, "--budget", budget});
    ASSERT_TRUE(run.finished);
    // One budget over its limit is enough for status 1, even though the other passes.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The budgeted metrics in measurement order, after all twenty metric lines.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("open_close_20_growth_mib: -?[0-9]+\\.[0-9]{2}\n"
                                                      "PASS app_baseline_mib: [0-9.]+ \\(max 100000\\.00\\)\n"
                                                      "FAIL hidden_pane_mib: -?[0-9.]+ \\(max -1\\.00\\)\n$")))
        << run.out;
    // A missing or malformed file makes parse throw, which fails the test.
    std::ifstream file(json);
    const auto metrics = nlohmann::json::parse(file);
    EXPECT_EQ(metrics.size(), 20u);
    for (const char* name : {"app_baseline_mib", "visible_pane_mib", "reshow_ms_max",
                             "scrollback_100k_compress_s", "scrollback_cap_compressed_mib",
                             "open_close_20_growth_mib"})
        EXPECT_TRUE(metrics.contains(name)) << name;
}

TEST(BenchModeDisplayTest, MemoryWithAMissingBudgetEndsWithStatusTwo) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    // The path lies in a new folder and is never created.
    const auto budget = (folder.path / "missing.json").string();
    const auto run = runOmbry({"--bench-memory", "--panes", "1", "--budget", budget});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "cannot read budget " + budget + "\n");
    // The last metric is still printed, so an unreadable budget does not cost the measurements.
    EXPECT_NE(run.out.find("open_close_20_growth_mib: "), std::string::npos) << run.out;
}
