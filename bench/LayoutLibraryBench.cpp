// Saved layouts: listing a folder of 100 layout files of 64 panes each with the layout library,
// beside python's tomllib reading the same files (timed inside python, so its start-up does not
// count), in one run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "OmbryLibrary/layout/LayoutTOML.h"
#include "bench/BenchFolder.h"

using OmbryLibrary::LayoutAxis;

namespace {

using namespace OmbryLibrary;
using Shape = LayoutShape<PaneSpec>;

// Reported as the files counter too, and the load benchmark fails unless it gets this many entries
// back.
constexpr int fileCount = 100;
constexpr int panesPerFile = 64;

// Builds a subtree for the panes from `from` up to but not including `to` by halving the range and
// turning the axis at each level. The range must hold at least one pane, since an empty one would
// never reach the leaf case. With 0 to 64 the recursion goes six levels deep and yields 64 leaves
// under 63 splits.
Shape balanced(int from, int to, LayoutAxis axis, int file) {
    if (to - from == 1) {
        PaneSpec pane;
        pane.id = "pane-" + std::to_string(file) + "-" + std::to_string(from);
        pane.name = "Pane " + std::to_string(from);
        pane.directory = "/home/user/projects/" + std::to_string(from);
        pane.command = "make test";
        // Colours the multiples of six, so 11 of the 64 panes (0, 6, up to 60) carry the optional
        // field and the rest leave it unset.
        if (from % 6 == 0) pane.color = PaneColor::blue;
        return Shape::leaf(pane);
    }
    // An odd range gives its extra pane to the second half: 0 to 5 splits into 0 to 2 and 2 to 5.
    const int middle = from + (to - from) / 2;
    const auto next =
        axis == LayoutAxis::horizontal ? LayoutAxis::vertical : LayoutAxis::horizontal;
    return Shape::split(axis, 0.5, balanced(from, middle, next, file),
                        balanced(middle, to, next, file));
}

// The folder is filled on the first call and shared by both benchmarks, so they read the same
// files. `folder` has to be declared before `written`, whose initialiser writes into it.
const BenchFolder& layoutFolder() {
    static BenchFolder folder("layouts");
    static const bool written = [] {
        for (int i = 0; i < fileCount; ++i) {
            LayoutSpec spec("Layout " + std::to_string(i), std::nullopt,
                            LayoutSpec::OpenTarget::newTab,
                            balanced(0, panesPerFile, LayoutAxis::horizontal, i));
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the next begins.
            std::ofstream(folder.path / LayoutLibrary::fileName(spec.name))
                << LayoutTOML::encode(spec);
        }
        return true;
    }();
    (void)written;
    return folder;
}

void BM_LayoutLibraryLoad(benchmark::State& state) {
    // Made before the loop, so filling the folder on first use stays out of the measured time.
    LayoutLibrary library(layoutFolder().path);
    for (auto _ : state) {
        auto result = library.load();
        if (result.entries.size() != fileCount) state.SkipWithError("a layout did not load");
        benchmark::DoNotOptimize(result);
    }
    state.counters["files"] = fileCount;
}
BENCHMARK(BM_LayoutLibraryLoad)->Unit(benchmark::kMillisecond);

// tomllib reading every file once per iteration, timed by python itself.
void BM_PythonTomllibLoad(benchmark::State& state) {
    const std::string script =
        "import glob, sys, time, tomllib\n"
        "files = sorted(glob.glob(sys.argv[1] + '/*.toml'))\n"
        "for _ in range(int(sys.argv[2])):\n"
        "    start = time.perf_counter()\n"
        "    for name in files:\n"
        "        with open(name, 'rb') as f: tomllib.load(f)\n"
        "    print(time.perf_counter() - start)\n";
    // The .txt ending keeps the script out of its own *.toml glob.
    const auto scriptFile = layoutFolder().path / "read.py.txt";
    std::ofstream(scriptFile) << script;
    const int rounds = 5;
    const std::string command = "python3 '" + scriptFile.string() + "' '" +
                                layoutFolder().path.string() + "' " + std::to_string(rounds);
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        double seconds = 0, total = 0;
        int read = 0;
        // The script prints one duration in seconds per round, and reading stops at the end of its
        // output.
        while (std::fscanf(pipe, "%lf", &seconds) == 1) {
            total += seconds;
            ++read;
        }
        ::pclose(pipe);
        // Fewer numbers than rounds means that python3 or its tomllib module was missing or failed
        // midway.
        if (read != rounds) {
            state.SkipWithError("python3 tomllib did not run");
            break;
        }
        // Reports the mean of one round: five rounds totalling 0.5 s give 0.1 s for reading all
        // the files.
        state.SetIterationTime(total / rounds);
    }
    state.counters["files"] = fileCount;
}
BENCHMARK(BM_PythonTomllibLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
