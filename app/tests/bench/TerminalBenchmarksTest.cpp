// The engine and pipeline benchmarks through the real program, /bin/cat and a real
// pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/tests/bench/BenchProgram.h"

using namespace Ombry::BenchTesting;

namespace {

// Repeats a 54-byte line with colour sequences and cuts the last write, so the file has exactly
// the size asked for: 100 bytes are 54 + 46. With size 0 the loop never runs, but opening the
// stream still creates the empty file. The stream is closed on return, so callers can pass the
// path straight to another process.
std::string writeFile(const std::filesystem::path& path, std::size_t size) {
    std::ofstream file(path, std::ios::binary);
    std::string line = "0123456789 lorem ipsum \x1b[32mgreen\x1b[0m dolor sit amet\r\n";
    for (std::size_t written = 0; written < size; written += line.size())
        file.write(line.data(), static_cast<std::streamsize>(std::min(line.size(), size - written)));
    return path.string();
}

}  // namespace

TEST(TerminalBenchmarksTest, EngineBenchmarkOnAnEmptyFile) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    const auto path = writeFile(folder.path / "empty", 0);
    const auto run = runOmbry({"--bench-engine", path, "--runs", "2"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    // The times vary from run to run, so only their form is checked. The pattern is tied to the
    // start of the output and leaves open what follows the first line. An empty file must give a
    // rate of 0 MiB/s.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("^parse: 0\\.0 MiB in [0-9.]+ s median \\(0 MiB/s\\), min [0-9.]+ s, runs 2\n")))
        << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(TerminalBenchmarksTest, EngineBenchmarkRefusesWhatItCannotRead) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    // A plain blocking open of a FIFO for reading waits until a writer comes, and none does here.
    // The program has to refuse it by its type; otherwise it would hang and the check of finished
    // would fail.
    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto unreadable = writeFile(folder.path / "unreadable", 100);
    ::chmod(unreadable.c_str(), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string failure;
    };
    // The last three cases pass a FIFO that would be refused by itself, yet expect the message
    // about the option: the options are checked before the file. Infinity is refused as well, so a
    // frame rate above zero is not enough.
    const Case cases[] = {
        {{"--bench-engine", fifo.string()}, "bench failed: cannot read " + fifo.string() + ": not a regular file\n"},
        {{"--bench-engine", folder.path.string()},
         "bench failed: cannot read " + folder.path.string() + ": not a regular file\n"},
        {{"--bench-engine", (folder.path / "missing").string()},
         "bench failed: cannot read " + (folder.path / "missing").string() + ": No such file or directory\n"},
        {{"--bench-engine", writeFile(folder.path / "small", 10), "--runs", "0"},
         "bench failed: --runs must be at least 1, not 0\n"},
        {{"--bench-pty", fifo.string()}, "bench failed: cannot read " + fifo.string() + ": not a regular file\n"},
        {{"--bench-pty", fifo.string(), "--runs", "-1"}, "bench failed: --runs must be at least 1, not -1\n"},
        {{"--bench-pty", fifo.string(), "--fps", "0"}, "bench failed: --fps must be a positive number, not 0\n"},
        {{"--bench-pty", fifo.string(), "--fps", "inf"}, "bench failed: --fps must be a positive number, not inf\n"},
    };
    if (::geteuid() != 0) {  // root reads a file of mode 0 all the same
        EXPECT_EQ(runOmbry({"--bench-engine", unreadable}).err,
                  "bench failed: cannot read " + unreadable + ": Permission denied\n");
    }
    for (const auto& c : cases) {
        const auto run = runOmbry(c.arguments);
        ASSERT_TRUE(run.finished) << c.failure;
        // A refused benchmark still ends with status 0; the message on standard error is what
        // tells it from a successful one.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.failure);
    }
}

TEST(TerminalBenchmarksTest, PipelineThroughCatReportsTheFileSize) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    // 3,670,016 bytes. The half MiB makes the reported size show a decimal other than zero.
    constexpr std::size_t size = 3 * 1'048'576 + 524'288;  // 3.5 MiB
    const auto path = writeFile(folder.path / "input", size);
    // Without --fps the report names 120 fps. With two runs it lists a frame count for each, 0/0,
    // as nothing is rendered.
    const auto run = runOmbry({"--bench-pty", path, "--runs", "2", "--no-render"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        run.out, match,
        std::regex("pipeline \\(no render, 120 fps\\): 3\\.5 MiB in [0-9.]+ s median \\([0-9]+ MiB/s\\), "
                   "min [0-9.]+ s, frames 0/0, avg read ([0-9]+) B\n")))
        << run.out;
    // Every byte passed in reads of at most the terminal's buffer.
    const auto averageRead = std::stoul(match[1]);
    EXPECT_GE(averageRead, 1u);
    EXPECT_LE(averageRead, size);
}

TEST(TerminalBenchmarksTest, PipelineOfAMissingFileStillRunsCat) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    // Unlike the engine benchmark, this one does not refuse a missing file: it reports zero bytes
    // read. A frame rate that is no number at all falls back to 120, whereas 0 and inf are
    // refused.
    const auto run = runOmbry({"--bench-pty", (folder.path / "missing").string(), "--runs", "1",
                               "--no-render", "--fps", "fast"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex("pipeline \\(no render, 120 fps\\): 0\\.0 MiB in [0-9.]+ s median "
                             "\\(0 MiB/s\\), min [0-9.]+ s, frames 0, avg read 0 B\n")))
        << run.out;
}
