#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "TermMux/launch/PaneLaunch.h"
#include "app/session/OmbrySession.h"
#include "bench/BenchPaneContext.h"
#include "bench/ResidentMemory.h"

// The application's pane sessions: time from creating a pane's session (engine with the default
// 64 MiB scrollback, bash on a pseudo-terminal) to the shell's first prompt reaching the engine,
// and the resident memory of 1 and 16 idle panes. The drawing of the frame is not part of these
// figures.

namespace {

// A started session whose first output (the prompt) has reached its engine; null when none came
// within 10 s. The engine raises the render flag for every output it takes (the session's output
// tap is the application's own once the session starts).
std::shared_ptr<Ombry::OmbrySession> startedPane() {
    auto session = Ombry::OmbrySession::make({}, OmbryBench::benchPaneContext());
    session->needsRender().consume();
    session->start([](std::int32_t) {}, [](const TermMux::PaneHostEvent&) {});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!session->needsRender().isRaised()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            session->terminate();
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return session;
}

void BM_PaneSessionToFirstPrompt(benchmark::State& state) {
    for (auto _ : state) {
        auto session = startedPane();
        if (!session) {
            state.SkipWithError("the shell's prompt did not reach the engine within 10 s");
            break;
        }
        state.PauseTiming();
        session->terminate();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaneSessionToFirstPrompt)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdlePaneMemory(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        const double before = OmbryBench::residentMiB();
        std::vector<std::shared_ptr<Ombry::OmbrySession>> panes;
        for (std::size_t i = 0; i < count; ++i) {
            panes.push_back(startedPane());
            if (!panes.back()) break;
        }
        if (!panes.back()) {
            for (auto& pane : panes)
                if (pane) pane->terminate();
            state.SkipWithError("a shell's prompt did not reach its engine within 10 s");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double after = OmbryBench::residentMiB();
        state.counters["resident_MiB"] = after - before;
        state.counters["MiB_per_pane"] = (after - before) / double(count);
        for (auto& pane : panes) pane->terminate();
    }
}
BENCHMARK(BM_IdlePaneMemory)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
