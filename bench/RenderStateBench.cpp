// Cost of one frame for the host: render-state update, colour spans, a walk over every row and
// cell reading what a renderer reads, and clearing the dirty marks. Three screen sizes, each with
// no change, one changed row, and output scrolling the screen (a full rebuild every frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "render-state/RenderState.h"
#include "render-state/RenderStateRowIterator.h"
#include "stream/TerminalVtStream.h"
#include "support/StreamCorpus.h"
#include "terminal/Terminal.h"

namespace {

using namespace zaririrovi;

enum class Change { none, oneRow, scrolling };

struct Host {
    Host(uint16_t cols, uint16_t rows) : terminal(heapAllocator(), pageAllocator()) {
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        if (!terminal.init(std::move(options)).ok()) std::abort();
        vt = std::make_unique<TerminalVtStream>(terminal);
        // A screen of coloured listings and mixed text.
        write(ombry::corpus::make(ombry::corpus::Kind::denseSgr, size_t{cols} * rows * 2, 3));
        write(ombry::corpus::make(ombry::corpus::Kind::mixedUtf8, size_t{cols} * rows, 5));
        frame();
    }
    void write(std::string_view bytes) {
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // What a renderer does per frame; returns a value so that nothing is optimised away.
    uint64_t frame() {
        uint64_t sum = 0;
        if (!state.update(terminal).ok()) std::abort();
        state.applyColorSpans();
        rows.reset(state);
        uint32_t codepoints[16];
        while (rows.next()) {
            rows.resetCells(cells);
            while (cells.next()) {
                sum += cells.cell().raw;
                if (cells.styled()) sum += cells.style().words[0];
                sum += cells.selected();
                if (auto fg = cells.foreground()) sum += fg->red;
                if (auto bg = cells.background()) sum += bg->blue;
                if (cells.textLength() != 0) {
                    size_t length = 0;
                    (void)cells.codepoints(codepoints, 16, length);
                    sum += codepoints[0];
                }
            }
        }
        state.clearDirty();
        return sum;
    }

    Terminal terminal;
    std::unique_ptr<TerminalVtStream> vt;
    RenderState state{heapAllocator()};
    RenderStateRowIterator rows;
    RenderStateRowCells cells;
};

void renderFrame(benchmark::State& bench, Change change) {
    const auto cols = static_cast<uint16_t>(bench.range(0));
    const auto rows = static_cast<uint16_t>(bench.range(1));
    Host host(cols, rows);
    const std::string line = "\x1b[32mok\x1b[m streaming output line with some text " +
                             std::string(cols > 44 ? cols - 44 : 0, 'x');
    uint64_t frames = 0;
    for (auto _ : bench) {
        if (change != Change::none) {
            bench.PauseTiming();
            if (change == Change::oneRow) {
                host.write("\r\x1b[Kedited row");
            } else {
                host.write("\r\n" + line);
            }
            bench.ResumeTiming();
        }
        benchmark::DoNotOptimize(host.frame());
        ++frames;
    }
    bench.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(frames) * cols * rows, benchmark::Counter::kIsRate);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({80, 24})->Args({200, 60})->Args({400, 120})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_CAPTURE(renderFrame, no_change, Change::none)->Apply(sizes);
BENCHMARK_CAPTURE(renderFrame, one_row, Change::oneRow)->Apply(sizes);
BENCHMARK_CAPTURE(renderFrame, full_rebuild_streaming, Change::scrolling)->Apply(sizes);
