// The fold view over a full scrollback: a 200x60 engine whose 64 MiB scrollback holds 10,000
// finished commands (every tenth folded). Measures a prompt jump (all of it runs under the engine
// lock) from the bottom and from the top of the view, and one fold-view frame walk into a visitor
// that takes every cell (CPU time of the whole walk, its locked sections included).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"

namespace {

constexpr std::uint16_t kCols = 200;
constexpr std::uint16_t kRows = 60;
constexpr int kCommands = 10'000;

struct CountingVisitor : TermEngine::FrameVisitor {
    std::size_t cells = 0;
    void visitCell(std::uint16_t, const TermEngine::RowDescriptor&, const std::uint32_t*,
                   std::size_t, TermEngine::RGB, std::optional<TermEngine::RGB>,
                   TermEngine::CellFlags, std::optional<TermEngine::RGB>) override {
        ++cells;
    }
};

// One engine for every case: filling 64 MiB takes seconds.
TermEngine::TerminalEngine& filledEngine() {
    static std::shared_ptr<TermEngine::TerminalEngine> engine = [] {
        auto made = std::make_shared<TermEngine::TerminalEngine>(
            kCols, kRows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
        made->folds().setAutoFoldOverride(TermEngine::AutoFoldPolicy(
            false, TermEngine::AutoFoldPolicy::Timing::nextPrompt, 200, false, {}, {}));
        const std::string line(150, 'x');
        // Plain rows first, so that the scrollback is full when the 10,000 commands (a prompt
        // row and two output rows each) have been written after them.
        std::string text;
        for (int i = 0; i < 40'000; ++i) text += line + "\r\n";
        for (int command = 0; command < kCommands; ++command) {
            text += "\x1b]133;A\x07$ \x1b]133;B\x07make target-" + std::to_string(command) +
                    "\r\n\x1b]133;C\x07";
            for (int i = 0; i < 2; ++i) text += line + " " + std::to_string(i) + "\r\n";
            text += "\x1b]133;D;0\x07";
            if (text.size() > (1 << 20)) {
                made->feedOutputText(text);
                text.clear();
            }
        }
        made->feedOutputText(text + "\x1b]133;A\x07$ \x1b]133;B\x07");
        const auto blocks = made->folds().commandBlocks();
        for (std::size_t i = 0; i < blocks.size(); i += 10)
            made->folds().toggleFoldAtPromptRow(blocks[i].promptRow);
        return made;
    }();
    return *engine;
}

void BM_FoldViewPromptJump(benchmark::State& state, bool fromTop) {
    TermEngine::TerminalEngine& engine = filledEngine();
    const auto blocks = engine.folds().commandBlocks();
    for (auto _ : state) {
        state.PauseTiming();
        engine.scrollToBottom();
        if (fromTop) engine.scroll(-(std::int64_t{1} << 40));
        CountingVisitor visitor;
        engine.visitFrame(visitor, true);  // clamps the view at its top
        state.ResumeTiming();
        engine.folds().jumpToPrompt(fromTop ? 1 : -1);
    }
    state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK_CAPTURE(BM_FoldViewPromptJump, previous_from_bottom, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FoldViewPromptJump, next_from_top, true)->Unit(benchmark::kMicrosecond);

void BM_FoldViewFrame(benchmark::State& state) {
    TermEngine::TerminalEngine& engine = filledEngine();
    engine.scrollToBottom();
    engine.scroll(-2000);
    std::size_t cells = 0;
    for (auto _ : state) {
        CountingVisitor visitor;
        engine.visitFrame(visitor, true);
        cells = visitor.cells;
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["rows"] = static_cast<double>(engine.folds().foldStateSnapshot().scannedRows);
}
BENCHMARK(BM_FoldViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
