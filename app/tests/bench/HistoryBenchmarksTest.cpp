// The history and prediction benchmarks through the real program and a real SQLite store.
#include <gtest/gtest.h>

#include <regex>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/tests/bench/BenchProgram.h"

using namespace Ombry::BenchTesting;

namespace {

QProcessEnvironment withTemporaryFolder(const std::filesystem::path& folder) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(folder.string()));
    return environment;
}

}  // namespace

TEST(HistoryBenchmarksTest, HistoryOnARealStoreLeavesNoFolderBehind) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    const auto run = runOmbry({"--bench-history", "--entries", "2000", "--distinct", "500"},
                              withTemporaryFolder(folder.path));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string number = "[0-9]+\\.[0-9]{4} ms";
    const std::string summary = "p50 " + number + " · p90 " + number + " · p99 " + number +
                                " · max " + number + " \\(n=";
    EXPECT_TRUE(std::regex_match(
        run.out,
        std::regex("insert \\(batches of 1000, secret check included\\): 2000 entries in [0-9.]+ s "
                   "\\([0-9]+/s\\)\n"
                   "record\\(\\) on the caller's thread \\(secret check \\+ enqueue\\): " + summary +
                   "2000\\)\n"
                   "secret check alone: " + summary + "2000\\)\n"
                   // every row: the batches and the recorded copies of the last 2000
                   "load all 4000 rows: [0-9]+ ms · build ranker \\(500 distinct\\): [0-9]+ ms · "
                   "file [0-9.]+ MiB\n")))
        << run.out;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

TEST(HistoryBenchmarksTest, HistoryWithoutAWorkingFolderWritesTheFailureLine) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    const auto missing = folder.path / "missing";
    const auto run = runOmbry({"--bench-history", "--entries", "10"}, withTemporaryFolder(missing));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("bench failed: cannot make " + (missing / "ombry-bench-history-").string(), 0),
              0u)
        << run.err;
}

TEST(HistoryBenchmarksTest, PredictionPrintsItsPercentilesAndBudget) {
    const auto run = runOmbry({"--bench-predict", "--entries", "3000", "--distinct", "800",
                               "--queries", "1200"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string number = "[0-9]+\\.[0-9]{4} ms";
    const std::string summary = "p50 " + number + " · p90 " + number + " · p99 " + number +
                                " · max " + number + " \\(n=";
    EXPECT_TRUE(std::regex_match(
        run.out,
        std::regex("ranker: 800 distinct commands from 3000 entries, built in [0-9]+ ms\n"
                   "predict \\(1 result\\), wall: " + summary + "1000\\)\n"
                   "predict \\(1 result\\), thread CPU: " + summary + "1000\\)\n"
                   "predict, 1–2 char prefixes \\(widest ranges\\): " + summary + "[0-9]+\\)\n"
                   "hit rate [0-9]+\\.[0-9] %\n"
                   "budget p99 < 0\\.3 ms: wall [0-9.]+ ms (OK|EXCEEDED) · CPU [0-9.]+ ms (OK|EXCEEDED)\n"
                   "spec completions( \\(warm\\): " + summary + "5000\\)|: no FigSpecs\\.pack bundled "
                   "\\(see tools/fig-specs/README\\.md\\))\n")))
        << run.out;
}

TEST(HistoryBenchmarksTest, CountsThatGiveNoResultWriteTheFailureLine) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bench-predict", "--queries", "200"}, "bench failed: --queries must be at least 201, not 200\n"},
        {{"--bench-predict", "--entries", "0"}, "bench failed: --entries must be at least 1, not 0\n"},
        {{"--bench-history", "--distinct", "-5"}, "bench failed: --distinct must be at least 1, not -5\n"},
    };
    for (const auto& [arguments, failure] : cases) {
        const auto run = runOmbry(arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, failure);
    }
}
