// Link and path detection per pointer hover on a 200x50 pane full of compiler errors, listings,
// diffs and URLs (with wide characters among them): every cell of the screen is hovered in turn.
// A link lookup runs wholly under the engine lock; a path lookup holds it only to read the row,
// and its file-system checks (against a real temporary tree) run afterwards. Reports the time
// per hover and, for paths, how long the lock was held (median, 99th percentile, maximum; an
// upper bound: the time until the first existence check, or the whole lookup when none ran).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"

namespace {

constexpr std::uint16_t kCols = 200;
constexpr std::uint16_t kRows = 50;

const char* const kLines[] = {
    "src/main.c:12:5: error: 'undeclared_name' undeclared (first use in this function); see "
    "https://gcc.gnu.org/onlinedocs/gcc/Warning-Options.html#index-Wall for details.",
    "lib/util.c(42,7): warning: unused variable 'count' [-Wunused-variable] (docs: <https://example.com/w>)",
    "diff --git a/lib/util.c b/lib/util.c",
    "--- a/lib/util.c",
    "+++ b/lib/util.c",
    "run.sh*  sub/  link@  notes.txt  README.md  \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt  build/  CMakeLists.txt",
    "Cloning into 'repo'... remote: see https://git.example.org/team/repo.git, mailto:dev@example.org.",
    "    2 |   return undeclared_name;   ~/notes.txt   ./src/../lib/util.c:3",
};

struct Pane {
    std::filesystem::path tree;
    std::shared_ptr<TermEngine::TerminalEngine> engine;

    Pane() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombry-links-bench-XXXXXX").string();
        tree = ::mkdtemp(pattern.data());
        for (const char* folder : {"src", "lib", "sub", "build"}) std::filesystem::create_directories(tree / folder);
        for (const char* file : {"src/main.c", "lib/util.c", "run.sh", "notes.txt", "README.md", "CMakeLists.txt"}) {
            std::ofstream(tree / file) << "x";
        }
        engine = std::make_shared<TermEngine::TerminalEngine>(kCols, kRows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
        std::string screen;
        for (int row = 0; row < kRows; ++row) {
            screen += kLines[row % std::size(kLines)];
            if (row + 1 < kRows) screen += "\r\n";
        }
        engine->feedOutputText(screen);
    }
    ~Pane() {
        std::error_code ignored;
        std::filesystem::remove_all(tree, ignored);
    }
};

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void BM_EngineLinkPerHover(benchmark::State& state) {
    Pane pane;
    std::int64_t cell = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        const auto link = pane.engine->link(cell % kCols, (cell / kCols) % kRows);
        found += link.has_value();
        benchmark::DoNotOptimize(link);
        ++cell;
    }
    state.counters["links_found_share"] = static_cast<double>(found) / static_cast<double>(cell);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineLinkPerHover);

void BM_EnginePathPerHover(benchmark::State& state) {
    Pane pane;
    const std::string workingDirectory = pane.tree.string();
    const std::string home = pane.tree.string();
    using Clock = std::chrono::steady_clock;
    Clock::time_point firstCheck;
    bool checked = false;
    auto check = [&](const std::string& path) {
        if (!checked) firstCheck = Clock::now();
        checked = true;
        return TermEngine::PathDetector::defaultFileExists(path);
    };
    std::vector<double> held;
    held.reserve(1 << 20);
    std::int64_t cell = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        checked = false;
        const Clock::time_point start = Clock::now();
        const auto path = pane.engine->path(cell % kCols, (cell / kCols) % kRows, workingDirectory, home, check);
        const Clock::time_point end = Clock::now();
        if (held.size() < held.capacity()) {
            held.push_back(std::chrono::duration<double, std::micro>((checked ? firstCheck : end) - start).count());
        }
        found += path.has_value();
        benchmark::DoNotOptimize(path);
        ++cell;
    }
    state.counters["paths_found_share"] = static_cast<double>(found) / static_cast<double>(cell);
    state.counters["lock_median_us"] = percentile(held, 0.5);
    state.counters["lock_p99_us"] = percentile(held, 0.99);
    state.counters["lock_max_us"] = percentile(held, 1.0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnginePathPerHover);

}  // namespace
