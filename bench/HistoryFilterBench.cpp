/*
 * Compares the history filter with fzf over one generated set of entries, and measures the time
 * and memory of exporting that set. The entries are built once per process and shared; fzf reads
 * their commands from a file that its benchmark writes when absent. Both filter benchmarks take
 * the same query index and count every entry as an item, so their rates can be read side by side.
 * The export resets the kernel's peak counter before each run and reports the growth above the
 * resident size at that moment.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/HistoryFilter.h"
#include "bench/BenchFolder.h"
#include "bench/FzfFilter.h"
#include "bench/ResidentMemory.h"

// The history tab's filter: HistoryFilter::results with a text query over 50,000 entries (unique
// commands, limit 5,000, as the tab calls it), beside fzf --filter on the same command texts
// (wall-clock, one process per query, start-up included); and the export snapshot of 50,000
// entries with every option on, with the resident memory it added at its peak. Items are entries.
namespace {

constexpr std::size_t entryCount = 50'000;
constexpr std::int64_t tabLimit = 5'000;

BenchFolder& folder() {
    static BenchFolder shared("history");
    return shared;
}

// A developer's history: repeated commands with arguments that vary, the same every run.
const std::vector<OmbryLibrary::HistoryEntry>& history() {
    static const std::vector<OmbryLibrary::HistoryEntry> entries = [] {
        static const char* heads[] = {"git status",
                                      "git commit -m",
                                      "git checkout feature/",
                                      "docker compose up -d",
                                      "kubectl get pods -n",
                                      "ssh deploy@prod-",
                                      "make -j8 test",
                                      "grep -rn TODO src/",
                                      "cargo build --release",
                                      "npm run lint",
                                      "ls -la ~/Projects/",
                                      "python3 manage.py migrate",
                                      "tail -f /var/log/syslog",
                                      "vim r\u00e9sum\u00e9.txt",
                                      "cd ~/src/ombry/"};
        // The fixed seed makes runs of the same build draw the same values. Each field takes from
        // this one sequence, so adding, removing or reordering a draw changes all entries after
        // it.
        std::mt19937 random(50);
        std::vector<OmbryLibrary::HistoryEntry> made;
        made.reserve(entryCount);
        for (std::size_t index = 0; index < entryCount; ++index) {
            OmbryLibrary::HistoryEntry entry;
            // 15 heads times 5,000 numbers give 75,000 possible commands for 50,000 entries, so
            // some repeat and the filter's unique mode has duplicates to drop.
            entry.command = std::string(heads[random() % std::size(heads)]) + " " +
                            std::to_string(random() % 5'000);
            entry.cwd = "/home/me/src/project" + std::to_string(random() % 40);
            entry.repoRoot = entry.cwd;
            entry.gitBranch = "main";
            entry.host = "laptop.local";
            entry.session = "session-" + std::to_string(random() % 100);
            entry.exitCode = static_cast<std::int32_t>(random() % 3);
            entry.duration = (random() % 100'000) / 1000.0;
            // Start times rise by 60 per entry, so the vector runs from oldest to newest without
            // ties.
            entry.startedAt = 700'000'000.0 + static_cast<double>(index) * 60;
            made.push_back(std::move(entry));
        }
        return made;
    }();
    return entries;
}

// The later queries need gaps to match: "gst" finds its letters in order in "git status", and
// "prod-12" meets "prod- 12", where a space comes before the number.
const char* queries[] = {"g", "gst", "dcup", "kgetpods", "prod-12"};

void BM_HistoryFilterResults(benchmark::State& state) {
    OmbryLibrary::HistoryFilter filter;
    filter.text = queries[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        const auto results = filter.results(history(), true, tabLimit);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    // Counts the entries searched, not those found: ten iterations are 500,000 items whether the
    // query matches many or few.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entryCount));
    state.counters["results"] = static_cast<double>(found);
    state.SetLabel(std::string("query \"") + filter.text + "\"");
}
BENCHMARK(BM_HistoryFilterResults)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FzfFilterHistory(benchmark::State& state) {
    const auto input = folder().path / "commands.txt";
    if (!std::filesystem::exists(input)) {
        // Written outside the timed loop and reused by the later queries. No command contains a
        // newline, so fzf sees exactly one line per entry.
        std::ofstream out(input, std::ios::binary);
        for (const auto& entry : history()) out << entry.command << '\n';
    }
    const std::string query = queries[state.range(0)];
    for (auto _ : state) {
        if (!OmbryBench::runFzf(query, input)) {
            state.SkipWithError("fzf is not installed (Debian package fzf)");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entryCount));
    state.SetLabel("query \"" + query + "\"");
}
// Wall-clock time is essential here: fzf works in a child process, whose CPU time the benchmark's
// own CPU clock does not include.
BENCHMARK(BM_FzfFilterHistory)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's peak resident size in MiB since the last reset of the peak.
double peakResidentMiB() {
    // The kernel gives the value in kB after a six-character label. "VmHWM: 204800 kB" is cut to "
    // 204800 kB", parsed up to the unit as 204800 and returned as 200. Without such a line the
    // result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeakResident() {
    // The temporary stream closes at the end of this statement, which flushes the write before the
    // caller takes its baseline.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_HistoryExportSnapshot50000(benchmark::State& state) {
    const OmbryLibrary::HistoryExport::Options everything{true, true, true, true};
    // Fetched before the loop, so building the entries counts neither as export time nor as added
    // memory.
    const auto& entries = history();
    double addedPeak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        const double before = OmbryBench::residentMiB();
        state.ResumeTiming();
        const auto snapshot = OmbryLibrary::HistoryExport::snapshot(entries, everything);
        bytes = snapshot.data.size();
        // Keeps the largest growth of the five runs. Starting from 0, it cannot turn negative when
        // a run stays below its baseline.
        addedPeak = std::max(addedPeak, peakResidentMiB() - before);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries.size()));
    state.counters["fileMiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peakAddedMiB"] = addedPeak;
}
BENCHMARK(BM_HistoryExportSnapshot50000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
