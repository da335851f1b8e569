// The engine's frame walk at 80x24, 200x60 and 400x120: a frame where nothing changed, one with
// one dirty row, and a full redraw, each with a visitor that takes every row's cells (as the
// renderer does on a full frame). Reports heap allocations per frame after warm-up, and the
// full redraw with bidirectional layout on and off over left-to-right text.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counting every allocation of the benchmark program (one relaxed increment each). GCC takes
// the replaced operators' malloc and free for a mismatch; they are a matching pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

// Touches what a renderer reads of each cell.
struct SinkVisitor : TermEngine::FrameVisitor {
    std::uint64_t sum = 0;
    // Like the renderer: the cells of dirty rows only.
    bool beginRow(std::uint16_t, bool dirty) override { return dirty; }
    void visitCell(std::uint16_t column, const TermEngine::RowDescriptor& row, const std::uint32_t*,
                   std::size_t count, TermEngine::RGB fg, std::optional<TermEngine::RGB>,
                   TermEngine::CellFlags flags, std::optional<TermEngine::RGB>) override {
        sum += column + row.row + count + fg.r + flags.rawValue;
    }
};

enum class Change { none, oneRow, full };

std::string screenful(int columns, int rows) {
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns - 1; ++c) text.push_back(static_cast<char>('a' + (r + c) % 26));
        if (r + 1 < rows) text += "\r\n";
    }
    return text;
}

void BM_FrameWalk(benchmark::State& state, Change change, bool bidi) {
    const auto columns = static_cast<std::uint16_t>(state.range(0));
    const auto rows = static_cast<std::uint16_t>(state.range(1));
    TermEngine::TerminalEngine engine(columns, rows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    engine.setBidiEnabled(bidi);
    const std::string screen = "\x1b[H" + screenful(columns, rows);
    engine.feedOutputText(screen);
    SinkVisitor visitor;
    for (int warm = 0; warm < 3; ++warm) engine.visitFrame(visitor, true);

    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        state.PauseTiming();
        if (change == Change::oneRow) engine.feedOutputText("\x1b[5;1Hz");
        if (change == Change::full) engine.feedOutputText(screen);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.visitFrame(visitor, change == Change::full));
    }
    const std::uint64_t walkedAllocations = allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_frame"] = static_cast<double>(walkedAllocations) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(visitor.sum);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({80, 24})->Args({200, 60})->Args({400, 120})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_FrameWalk, no_change, Change::none, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FrameWalk, one_dirty_row, Change::oneRow, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FrameWalk, full_redraw, Change::full, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FrameWalk, full_redraw_bidi_off, Change::full, false)->Apply(sizes);

}  // namespace
