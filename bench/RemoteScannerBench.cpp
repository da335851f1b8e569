// The remote stream scanner sees every byte of a pane's output before the engine does. Four kinds
// of output in 64 KiB chunks go through a pane's scanner box and, in the same run, through the
// terminal engine: plain text, UTF-8-heavy text, colour-dense output, and prompt-like output
// with a working-directory report and a command-start mark every 4 KiB. Each reports its rate;
// the scanner's also reports heap allocations per MiB (only completed sequences may allocate).
// The goal: the scanner costs at most a tenth of the engine's time for the same bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "OmbryLibrary/remote/RemoteContextTracker.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/session/ScannerBox.h"
#include "bench/AllocationCount.h"

namespace {

constexpr std::size_t kChunkSize = 64 << 10;
constexpr std::size_t kCorpusSize = 4 << 20;
constexpr std::size_t kMarkSpacing = 4 << 10;

enum Kind { plain, utf8Heavy, colourDense, promptLike };

std::string line(std::mt19937& random, Kind kind) {
    static const char* const words[] = {"build",     "error:", "warning",  "src/main.cpp", "ok",
                                        "Compiling", "--flag", "value=42", "[done]"};
    static const char* const wide[] = {"日本語",  "テキスト", "Ünïcödé", "Ελληνικά",
                                       "русский", "中文字符", "😀",       "emoji🚀"};
    std::string text;
    while (text.size() < 100) {
        if (kind == utf8Heavy) {
            text += wide[random() % std::size(wide)];
        } else if (kind == colourDense) {
            text += "\x1b[38;5;" + std::to_string(random() % 256) + "m" + words[random() % 9];
            text += "\x1b[0m";
        } else {
            text += words[random() % std::size(words)];
        }
        text += ' ';
    }
    return text + "\r\n";
}

std::string corpus(Kind kind) {
    std::mt19937 random(0x5CA11E5u + kind);
    std::string text;
    std::size_t nextMark = 0;
    while (text.size() < kCorpusSize) {
        if (kind == promptLike && text.size() >= nextMark) {
            text += "\x1b]7;file://web-1.example/srv/app/" + std::to_string(text.size()) + "\x07";
            text += "\x1b]133;C\x07";
            nextMark = text.size() + kMarkSpacing;
        }
        text += line(random, kind == promptLike ? plain : kind);
    }
    return text;
}

const std::string& corpusOf(Kind kind) {
    static const std::vector<std::string> corpora = {corpus(plain), corpus(utf8Heavy),
                                                     corpus(colourDense), corpus(promptLike)};
    return corpora[kind];
}

template <typename Feed>
void feedInChunks(const std::string& text, Feed&& feed) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += kChunkSize)
        feed(std::span<const std::uint8_t>(bytes + at, std::min(kChunkSize, text.size() - at)));
}

void ScannerBoxOutput(benchmark::State& state) {
    const std::string& text = corpusOf(Kind(state.range(0)));
    Ombry::ScannerBox box;
    OmbryLibrary::RemoteContextTracker tracker;
    const Ombry::ScannerBox::Notify notify = [](const std::string&, const std::string&) {};
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = OmbryBench::mallocCallCount();
        feedInChunks(text, [&](std::span<const std::uint8_t> chunk) {
            box.handleOutput(chunk, tracker, notify);
        });
        allocations += OmbryBench::mallocCallCount() - before;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
    state.counters["allocations_per_MiB"] =
        double(allocations) / double(state.iterations()) / (double(text.size()) / (1 << 20));
}

void EngineOutput(benchmark::State& state) {
    const std::string& text = corpusOf(Kind(state.range(0)));
    TermEngine::TerminalEngine engine(160, 50, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    for (auto _ : state)
        feedInChunks(text, [&](std::span<const std::uint8_t> chunk) { engine.feedOutput(chunk); });
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void kinds(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("kind")->DenseRange(plain, promptLike)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ScannerBoxOutput)->Apply(kinds);
BENCHMARK(EngineOutput)->Apply(kinds);

}  // namespace
