// The find bar over the output of `seq 1 1000000` (a million rows), measured the way the bar
// runs: "first_frame" is one keystroke's query ("99999") through the bar's calls (the query with
// 64 steps, then 64-step calls until a match shows), the newest match selected, and one frame
// walk that hands the highlight spans to the renderer; "complete_count" runs the 64-step calls
// back to back to the complete count (work_ms) and adds the 0.03-second pauses the bar's timer
// puts between calls (with_ticks_ms); grep_ms is `grep -c 99999` over the same text in a file,
// run in the same benchmark. "broadcast_16" is the main thread's work for one key broadcast to
// 16 local panes: the hidden-input check of each and the key sent to each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/search/TerminalSearch.h"
#include "TermSession/session/SessionSearch.h"
#include "TermSession/session/TerminalSession.h"
#include "TermMux/workspace/BroadcastFanout.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace {

constexpr std::int64_t kLines = 1'000'000;
constexpr const char* kNeedle = "99999";
constexpr double kTickSeconds = 0.03;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string seqText() {
    std::string text;
    text.reserve(7 * kLines);
    for (std::int64_t n = 1; n <= kLines; ++n) text += std::to_string(n) + "\n";
    return text;
}

TermEngine::TerminalEngine& seqEngine() {
    static std::shared_ptr<TermEngine::TerminalEngine> engine = [] {
        auto made = std::make_shared<TermEngine::TerminalEngine>(100, 40, INT64_MAX);
        const std::string text = seqText();
        std::string chunk;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', std::min(start + 1'000'000, text.size() - 1));
            chunk.clear();
            for (std::size_t i = start; i <= end; ++i) {
                if (text[i] == '\n') chunk += '\r';
                chunk += text[i];
            }
            made->feedOutputText(chunk);
            (void)made->folds().commandBlocks();
            start = end + 1;
        }
        return made;
    }();
    return *engine;
}

std::filesystem::path seqFile() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("ombry-find-bench-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(file) << seqText();
        return file;
    }();
    return path;
}

struct SpanCounter : TermEngine::FrameVisitor {
    std::size_t spans = 0;
    void setSearchSpans(std::span<const TermEngine::ViewportSpan> given) override {
        spans = given.size();
    }
};

std::shared_ptr<TermSession::SessionSearch> newSearch() {
    return std::make_shared<TermSession::SessionSearch>(seqEngine().makeSearch());
}

void BM_FindBarFirstHighlightedFrame(benchmark::State& state) {
    seqEngine();
    std::size_t spans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto search = newSearch();
        state.ResumeTiming();
        auto status = search->setQuery(kNeedle);
        while (status.total == 0 && !status.complete) status = search->step();
        status = search->advance(true);
        SpanCounter frame;
        seqEngine().visitFrame(frame, true, search->viewport().get());
        spans = frame.spans;
        state.PauseTiming();
        search->cancel();
        search.reset();
        state.ResumeTiming();
    }
    state.counters["spans"] = double(spans);
}
BENCHMARK(BM_FindBarFirstHighlightedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindBarCompleteCount(benchmark::State& state) {
    seqEngine();
    seqFile();
    // The reference: grep counting the same file, timed apart from the loop (a child process
    // per iteration made the paused time several times the measured one).
    constexpr int grepRuns = 3;
    double grepMilliseconds = 0;
    const std::string command = "grep -c 99999 '" + seqFile().string() + "' > /dev/null";
    for (int run = 0; run < grepRuns; ++run) {
        const auto grepStart = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("grep failed");
            return;
        }
        grepMilliseconds += millisecondsSince(grepStart);
    }
    std::int64_t calls = 0;
    std::int64_t total = 0;
    double workMilliseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto search = newSearch();
        state.ResumeTiming();
        const auto workStart = Clock::now();
        calls = 1;
        auto status = search->setQuery(kNeedle);
        while (!status.complete) {
            status = search->step();
            ++calls;
        }
        total = status.total;
        workMilliseconds += millisecondsSince(workStart);
        state.PauseTiming();
        search->cancel();
        search.reset();
        state.ResumeTiming();
    }
    state.counters["grep_ms"] = grepMilliseconds / grepRuns;
    state.counters["calls"] = double(calls);
    state.counters["matches"] = double(total);
    // What the bar takes to show the complete count: its work and the timer's pauses between
    // its calls (the pauses are the timer's, not measured here).
    const double workPerCount = workMilliseconds / double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["work_ms"] = workPerCount;
    state.counters["with_ticks_ms"] = workPerCount + double(calls - 1) * kTickSeconds * 1000;
}
BENCHMARK(BM_FindBarCompleteCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BroadcastKeyTo16Panes(benchmark::State& state) {
    constexpr int kPanes = 16;
    std::vector<std::shared_ptr<TermSession::TerminalSession>> sessions;
    std::vector<TermSession::TerminalSurfaceSession*> targets;
    for (int i = 0; i <= kPanes; ++i) {
        TermSession::TerminalLaunch launch;
        launch.executable = "/bin/cat";
        launch.arguments = {"cat"};
        launch.environment = {{"PATH", "/usr/bin:/bin"}};
        launch.directory = "/";
        auto session = std::make_shared<TermSession::TerminalSession>(80, 24, launch, false);
        session->start([](std::int32_t) {}, [](const TermSession::TerminalSession::HostEvent&) {});
        targets.push_back(session.get());
        sessions.push_back(std::move(session));
    }
    TermEngine::KeyInput key;
    key.action = TermEngine::KeyInput::Action::press;
    key.text = "a";
    key.unshiftedCodepoint = 'a';
    std::size_t sent = 0;
    for (auto _ : state)
        sent = TermMux::BroadcastFanout::deliver(
            targets.front(), targets, [&](const TermSession::TerminalSurfaceSession& target) {
                TermView::TerminalSurfaceView::sendKeyInput(key, std::string("a"), target);
            });
    state.counters["copies"] = double(sent);
    for (auto& session : sessions) session->terminate();
}
BENCHMARK(BM_BroadcastKeyTo16Panes)->Unit(benchmark::kMicrosecond);

}  // namespace
