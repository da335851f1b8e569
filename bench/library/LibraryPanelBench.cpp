// The library panel's history tab with 50,000 stored entries: one keystroke in its search field
// to the refreshed list, measured as the panel runs it: the query reaches the view (filter over
// every stored entry, one row per command, at most 5,000 rows), the widgets take the new state
// (the row model, the filter bar) and the panel is painted once offscreen. The goal is one frame
// interval (16.7 ms). "typing" alternates a query that narrows and one that widens;
// "clear_query" goes back to the unfiltered newest-first list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/library/LibraryPanelView.h"

namespace {

constexpr int kEntries = 50'000;

std::vector<OmbryLibrary::HistoryEntry> storedEntries() {
    static const char* const programs[] = {"make",    "git", "ls",      "cargo", "docker",
                                           "kubectl", "ssh", "python3", "npm",   "grep"};
    static const char* const words[] = {"build", "status",  "test",   "deploy", "logs",
                                        "run",   "install", "search", "push",   "clean"};
    std::vector<OmbryLibrary::HistoryEntry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        OmbryLibrary::HistoryEntry entry;
        entry.command = std::string(programs[i % 10]) + " " + words[(i / 10) % 10] + " --item " +
                        std::to_string(i % 3'000);
        entry.cwd = "/home/user/project" + std::to_string(i % 40);
        entry.exitCode = i % 7 == 0 ? 1 : 0;
        entry.duration = (i % 100) * 0.37;
        entry.startedAt = 700'000'000.0 + i * 13.0;
        entry.host = i % 5 == 0 ? "build-host" : "laptop";
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::unique_ptr<Ombry::LibraryPanelView> historyPanel() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ombry-bench-library";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    (void)app;
    OmbryLibrary::LibraryContext context;
    context.localHost = "laptop";
    auto panel = std::make_unique<Ombry::LibraryPanelView>(
        std::move(context), OmbryLibrary::LibraryTab::history, nullptr, nullptr);
    panel->resize(680, 460);
    panel->show();
    panel->start();
    panel->model().historyLoaded(storedEntries());
    QApplication::processEvents();
    return panel;
}

void keystroke(Ombry::LibraryPanelView& panel, const std::string& query) {
    panel.model().setQuery(query);
    const QImage frame = panel.grab().toImage();
    benchmark::DoNotOptimize(frame.constBits());
}

void BM_LibraryHistoryKeystroke_typing(benchmark::State& state) {
    auto panel = historyPanel();
    const std::string queries[] = {"dock lo", "dock log"};
    std::size_t step = 0;
    for (auto _ : state) keystroke(*panel, queries[step++ % 2]);
    state.counters["rows"] = static_cast<double>(panel->model().historyItems().size());
}
BENCHMARK(BM_LibraryHistoryKeystroke_typing)->Unit(benchmark::kMillisecond);

void BM_LibraryHistoryKeystroke_clear_query(benchmark::State& state) {
    auto panel = historyPanel();
    for (auto _ : state) {
        state.PauseTiming();
        panel->model().setQuery("git");
        state.ResumeTiming();
        keystroke(*panel, "");
    }
    state.counters["rows"] = static_cast<double>(panel->model().historyItems().size());
}
BENCHMARK(BM_LibraryHistoryKeystroke_clear_query)->Unit(benchmark::kMillisecond);

}  // namespace
