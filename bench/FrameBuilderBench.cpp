// The frame builder at 80x24, 200x60 and 400x120: a full build (every row rebuilt) and a
// one-row update (partial damage), each including the engine's walk that drives it; and a full
// build of a 200x60 screen whose every cell is underlined, in one straight line and in the
// patterned styles with their own colours (what a frame costs with the underlines of a spell
// checker or a language server everywhere). Reports heap allocations per frame after warm-up.

#include "TermEngine/engine/TerminalEngine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "bench/AllocationCount.h"
#include "TermRender/frame/FrameBuilder.h"

namespace {

std::atomic<std::uint64_t> mallocCalls{0};

}  // namespace

// Every heap allocation of the program passes through malloc (operator new included), so
// counting here counts them all; glibc's own entry does the work.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) noexcept {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

std::uint64_t OmbryBench::mallocCallCount() { return mallocCalls.load(std::memory_order_relaxed); }

namespace {

// Text with colours, bold words and ligature candidates, like a busy shell screen.
std::string busyScreen(int columns, int rows) {
    std::string text = "\x1b[H";
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < columns - 8) {
            switch ((r + c) % 5) {
                case 0: text += "\x1b[32mfile.txt\x1b[m"; c += 8; break;
                case 1: text += "a -> b"; c += 6; break;
                case 2: text += "\x1b[1mbold\x1b[m"; c += 4; break;
                case 3: text += " x != y "; c += 8; break;
                default: text += "plain"; c += 5; break;
            }
        }
        if (r + 1 < rows) text += "\r\n";
    }
    return text;
}

enum class Change { oneRow, full };

void BM_FrameBuild(benchmark::State& state, Change change) {
    const auto columns = static_cast<std::uint16_t>(state.range(0));
    const auto rows = static_cast<std::uint16_t>(state.range(1));
    TermRender::GlyphAtlas atlas(TermRender::GlyphAtlas::FontConfig{}, 2.0);
    TermEngine::TerminalEngine engine(columns, rows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    const std::string screen = busyScreen(columns, rows);
    engine.feedOutputText(screen);
    TermRender::FrameBuilder builder;
    builder.atlas = &atlas;
    builder.padding = {8, 8};
    const auto walk = [&](bool force) { atlas.withLock([&] { engine.visitFrame(builder, force); }); };
    for (int warm = 0; warm < 3; ++warm) {
        engine.feedOutputText("\x1b[5;1Hz");
        walk(true);
        walk(false);
    }
    std::uint64_t counted = 0;
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (change == Change::oneRow) {
            row = (row + 1) % rows;
            engine.feedOutputText("\x1b[" + std::to_string(row + 1) + ";3Hq");
        }
        const std::uint64_t before = mallocCalls.load(std::memory_order_relaxed);
        state.ResumeTiming();
        walk(change == Change::full);
        state.PauseTiming();
        counted += mallocCalls.load(std::memory_order_relaxed) - before;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(state.iterations());
    state.counters["quads"] = static_cast<double>(builder.quadCount());
    state.counters["rebuilt_rows"] = builder.rebuiltRows();
}

// The busy screen with every cell underlined: `sgr` once per row, or cycling through `styles`.
void BM_UnderlinedFrameBuild(benchmark::State& state, std::vector<std::string> styles) {
    constexpr std::uint16_t columns = 200;
    constexpr std::uint16_t rows = 60;
    TermRender::GlyphAtlas atlas(TermRender::GlyphAtlas::FontConfig{}, 2.0);
    TermEngine::TerminalEngine engine(columns, rows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    std::string screen = "\x1b[H";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; c += 10)
            screen += "\x1b[" + styles[static_cast<std::size_t>((r + c / 10) % static_cast<int>(styles.size()))] +
                      "mword -> x\x1b[m";
        if (r + 1 < rows) screen += "\r\n";
    }
    engine.feedOutputText(screen);
    TermRender::FrameBuilder builder;
    builder.atlas = &atlas;
    builder.padding = {8, 8};
    const auto walk = [&] { atlas.withLock([&] { engine.visitFrame(builder, true); }); };
    for (int warm = 0; warm < 3; ++warm) walk();
    std::uint64_t counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t before = mallocCalls.load(std::memory_order_relaxed);
        state.ResumeTiming();
        walk();
        state.PauseTiming();
        counted += mallocCalls.load(std::memory_order_relaxed) - before;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(state.iterations());
    state.counters["quads"] = static_cast<double>(builder.quadCount());
}

}  // namespace

BENCHMARK_CAPTURE(BM_UnderlinedFrameBuild, none, std::vector<std::string>{"0"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UnderlinedFrameBuild, single, std::vector<std::string>{"4"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UnderlinedFrameBuild, styled,
                  std::vector<std::string>{"4:2;58;5;1", "4:3;58;2;255;0;0", "4:4;58;5;4", "4:5;58;5;2"})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_FrameBuild, full, Change::full)
    ->Args({80, 24})->Args({200, 60})->Args({400, 120})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameBuild, oneRow, Change::oneRow)
    ->Args({80, 24})->Args({200, 60})->Args({400, 120})->Unit(benchmark::kMicrosecond);
