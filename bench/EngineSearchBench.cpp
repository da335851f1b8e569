// The engine's scrollback search over 1,000,000 rows of 160 columns of mixed text (the
// scrollback compressed, as a long session's would be). "tick" is one search tick as the find
// bar runs it (`TerminalSearch::tick(1)`): its two locked sections (refresh + core tick, then the
// status) are the whole call, so its time is the time the engine lock is held per tick;
// "worst_tick_us" is the longest one in wall time, "worst_tick_cpu_us" in thread CPU time (the
// work, without the time a busy machine kept the thread waiting). "find_bar_call" is one timer fire
// of the find bar (64 ticks, the lock released between them); "spans" is what the frame walk asks
// of the search under the lock on every frame; "advance" selects the next match and centres it;
// "set_query" sets the needle (unfolding first) without ticking.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/search/TerminalSearch.h"

namespace {

constexpr std::uint16_t kColumns = 160;
constexpr std::uint16_t kRows = 50;
constexpr std::size_t kTotalRows = 1'000'000;
constexpr std::size_t kLinesPerChunk = 20'000;
constexpr const char* kNeedle = "segfault";
// A needle with few enough matches (4,000) to be filtered against excluded outputs.
constexpr std::size_t kRareEvery = 250;
constexpr const char* kRareNeedle = "rareword";

double threadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// One engine for every case: filling and compressing a million rows takes seconds.
TermEngine::TerminalEngine& filledEngine() {
    static std::shared_ptr<TermEngine::TerminalEngine> engine = [] {
        auto made = std::make_shared<TermEngine::TerminalEngine>(kColumns, kRows, INT64_MAX);
        static const char* words[] = {"error",          "Warning",      "ok",
                                      "/usr/local/lib", "build",        "SEGFAULT",
                                      "done",           "cafe\xcc\x81", "42",
                                      "make[2]:",       "linking",      "\xe4\xb8\xad\xe6\x96\x87",
                                      "test",           "passed",       "segfaulted",
                                      "x86_64",         "--verbose",    "Compiling"};
        std::mt19937 random(20261217);
        std::string chunk;
        for (std::size_t line = 0; line < kTotalRows; ++line) {
            std::string text;
            const std::size_t length = 40 + random() % 110;  // below the width: one row per line
            while (text.size() < length) {
                text += words[random() % std::size(words)];
                text += ' ';
            }
            text.pop_back();
            if (line % kRareEvery == 0) text += " rareword";
            chunk += text + "\r\n";
            if ((line + 1) % kLinesPerChunk == 0 || line + 1 == kTotalRows) {
                made->feedOutputText(chunk);
                chunk.clear();
                // A live pane's block scan keeps up with its output (its frames ask for it); the
                // first scan of a never-scanned terminal reads every row.
                (void)made->folds().commandBlocks();
                while (made->compressScrollback()) {
                }
            }
        }
        return made;
    }();
    return *engine;
}

// Wall time of the first needle set on the filled engine (later ones find the needle's pages
// already prepared).
double firstSetQueryMicroseconds = 0;

// A fresh search whose needle is set, not yet ticked.
std::unique_ptr<TermEngine::TerminalSearch> startedSearch(TermEngine::TerminalEngine& engine) {
    auto search = engine.makeSearch();
    const auto start = std::chrono::steady_clock::now();
    search->setQuery(kNeedle, 0);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (firstSetQueryMicroseconds == 0) firstSetQueryMicroseconds = took.count();
    return search;
}

// A search run to completion one tick at a time, for the operations the find bar and the frame
// walk run on a finished search.
struct CompletedSearch {
    std::unique_ptr<TermEngine::TerminalSearch> search;
    std::int64_t ticks = 0;
};

CompletedSearch& completedSearch() {
    static CompletedSearch completed = [] {
        CompletedSearch made{startedSearch(filledEngine())};
        do {
            ++made.ticks;
        } while (!made.search->tick(1).complete);
        return made;
    }();
    return completed;
}

void BM_EngineSearchTick(benchmark::State& state) {
    TermEngine::TerminalEngine& engine = filledEngine();
    auto search = startedSearch(engine);
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadMicroseconds();
        const auto status = search->tick(1);
        worstCpu = std::max(worstCpu, threadMicroseconds() - cpuStart);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        if (status.complete) {
            state.PauseTiming();
            search->cancel();
            search->setQuery(kNeedle, 0);
            state.ResumeTiming();
        }
    }
    state.counters["worst_tick_us"] = worst;
    state.counters["worst_tick_cpu_us"] = worstCpu;
    state.counters["ticks_per_search"] = double(completedSearch().ticks);
    state.counters["matches"] = double(completedSearch().search->status().total);
}
BENCHMARK(BM_EngineSearchTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EngineSearchSetQuery(benchmark::State& state) {
    TermEngine::TerminalEngine& engine = filledEngine();
    auto search = startedSearch(engine);
    for (auto _ : state) {
        state.PauseTiming();
        search->cancel();
        state.ResumeTiming();
        search->setQuery(kNeedle, 0);
    }
    state.counters["first_us"] = firstSetQueryMicroseconds;
}
BENCHMARK(BM_EngineSearchSetQuery)->Unit(benchmark::kMicrosecond);

void BM_EngineSearchFindBarCall(benchmark::State& state) {
    TermEngine::TerminalEngine& engine = filledEngine();
    auto search = startedSearch(engine);
    for (auto _ : state) {
        const auto status = search->tick(TermEngine::TerminalSearch::kFindBarTicks);
        if (status.complete) {
            state.PauseTiming();
            search->cancel();
            search->setQuery(kNeedle, 0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EngineSearchFindBarCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EngineSearchSpans(benchmark::State& state) {
    TermEngine::TerminalSearch& search = *completedSearch().search;
    filledEngine().scrollToBottom();
    std::size_t spans = 0;
    for (auto _ : state) spans = search.viewportSpans().size();
    state.counters["spans"] = double(spans);
}
BENCHMARK(BM_EngineSearchSpans)->Unit(benchmark::kMicrosecond);

void BM_EngineSearchAdvance(benchmark::State& state) {
    TermEngine::TerminalSearch& search = *completedSearch().search;
    for (auto _ : state) benchmark::DoNotOptimize(search.advance(true));
    state.counters["matches"] = double(search.status().total);
}
BENCHMARK(BM_EngineSearchAdvance)->Unit(benchmark::kMicrosecond);

// Runs last: it adds a command and excludes its output on the shared engine. A status with
// excluded outputs reads every match and filters it against them.
void BM_EngineSearchStatusWithExclusion(benchmark::State& state) {
    TermEngine::TerminalEngine& engine = filledEngine();
    static const bool excluded = [&] {
        engine.feedOutputText(
            "\x1b]133;A\x07$ \x1b]133;B\x07"
            "cat notes\r\n\x1b]133;C\x07rareword secret\r\n"
            "\x1b]133;D;0\x07\x1b]133;A\x07$ \x1b]133;B\x07");
        engine.screenshot().excludeLastOutput(engine.screenshot().screenshotGridRevision(),
                                              "cat notes");
        return !engine.exclusions().hasUnresolvedOutputExclusion();
    }();
    auto search = engine.makeSearch();
    TermEngine::TerminalSearch::Status status = search->setQuery(kRareNeedle, 0);
    while (!status.complete) status = search->tick(TermEngine::TerminalSearch::kFindBarTicks);
    for (auto _ : state) benchmark::DoNotOptimize(search->status());
    state.counters["excluded"] = excluded ? 1 : 0;
    state.counters["visible_matches"] = double(status.total);
    state.counters["unavailable"] = status.unavailableForMaskedOutput ? 1 : 0;
}
BENCHMARK(BM_EngineSearchStatusWithExclusion)->Unit(benchmark::kMicrosecond);

}  // namespace
