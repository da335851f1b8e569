// Secret redaction: containsSecrets on 16 KiB of terminal-like text (with and without a secret
// at its end), and a 200x60 frame walk in screenshot mode with the default redactor beside the
// plain frame walk of the same screen, with a credential on every output row and without (CPU time
// of a forced full frame).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "privacy/redaction/Redactor.h"

namespace {

std::string terminalText(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += "drwxr-xr-x  4 user staff  128 Dec 16 12:0" + std::to_string(i % 10) + " project-" +
                std::to_string(i) + " --verbose=true path/to/file.txt 192.168.0." +
                std::to_string(i % 255) + "\n";
    }
    text.resize(size);
    return text;
}

void BM_ContainsSecrets16KiB(benchmark::State& state, bool withSecret) {
    std::string text = terminalText(16384);
    if (withSecret) text.replace(text.size() - 30, 30, "\nexport API_TOKEN=abcdef123456\n");
    TermPrivacy::Redactor::containsSecrets(std::string_view("warm up"));
    for (auto _ : state)
        benchmark::DoNotOptimize(TermPrivacy::Redactor::containsSecrets(std::string_view(text)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_ContainsSecrets16KiB, clean, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ContainsSecrets16KiB, secret_at_end, true)->Unit(benchmark::kMicrosecond);

struct CellCounter : TermEngine::FrameVisitor {
    std::size_t cells = 0;
    void visitCell(std::uint16_t, const TermEngine::RowDescriptor&, const std::uint32_t*,
                   std::size_t, TermEngine::RGB, std::optional<TermEngine::RGB>,
                   TermEngine::CellFlags, std::optional<TermEngine::RGB>) override {
        ++cells;
    }
};

void BM_ScreenshotFrame(benchmark::State& state, bool screenshot, bool secrets) {
    auto engine = std::make_shared<TermEngine::TerminalEngine>(
        200, 60, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    engine->folds().setAutoFoldOverride(TermEngine::AutoFoldPolicy(
        false, TermEngine::AutoFoldPolicy::Timing::nextPrompt, 200, false, {}, {}));
    std::string text;
    for (int command = 0; command < 12; ++command) {
        text += "\x1b]133;A\x07$ \x1b]133;B\x07ls -la dir-" + std::to_string(command) +
                "\r\n\x1b]133;C\x07";
        for (int i = 0; i < 5; ++i) {
            text += "-rw-r--r--  1 user staff " + std::to_string(i * 997) + " Dec 16 notes-" +
                    std::to_string(i) + ".txt " + (secrets ? "TOKEN=abc" : "value=abc") +
                    std::to_string(i) + " " + std::string(120, 'x') + "\r\n";
        }
        text += "\x1b]133;D;0\x07";
    }
    engine->feedOutputText(text + "\x1b]133;A\x07$ \x1b]133;B\x07");
    engine->screenshot().setScreenshotMode(screenshot);
    std::size_t cells = 0;
    for (auto _ : state) {
        CellCounter visitor;
        engine->visitFrame(visitor, true);
        cells = visitor.cells;
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK_CAPTURE(BM_ScreenshotFrame, plain, false, true)->Unit(benchmark::kMicrosecond);
// Every output row holds a credential assignment: the slowest rule runs on every row.
BENCHMARK_CAPTURE(BM_ScreenshotFrame, screenshot_redacted_secret_per_row, true, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScreenshotFrame, screenshot_redacted_no_secrets, true, false)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
