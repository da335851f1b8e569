// The command-block scan at the first prompt after a flood: a 160x50 engine whose 64 MiB
// scrollback is full, a command whose output (`rows` lines) came after the last frame's scan, and
// the scan its closing prompt asks for (under the engine's lock), timed with the parse of that
// prompt.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"

namespace {

constexpr std::uint16_t kCols = 160;
constexpr std::uint16_t kRows = 50;
constexpr const char* kPrompt = "\x1b]133;A\x07$ \x1b]133;B\x07";

std::string lines(int count) {
    const std::string line(100, 'x');
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * (line.size() + 2));
    for (int i = 0; i < count; ++i) text += line + "\r\n";
    return text;
}

void BM_CommandBlocksAfterFlood(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto engine = std::make_shared<TermEngine::TerminalEngine>(
        kCols, kRows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    for (int piece = 0; piece < 60; ++piece) engine->feedOutputText(lines(1000));
    const std::string output = lines(rows);
    for (auto _ : state) {
        state.PauseTiming();
        engine->feedOutputText(std::string(kPrompt) + "cat big\r\n\x1b]133;C\x07");
        engine->folds().commandBlocks();  // the frame before the output
        engine->feedOutputText(output);
        state.ResumeTiming();
        // The end mark and the next prompt; the engine rescans as the prompt is parsed.
        engine->feedOutputText(std::string("\x1b]133;D;0\x07") + kPrompt);
        benchmark::DoNotOptimize(engine->folds().commandBlocks());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CommandBlocksAfterFlood)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
