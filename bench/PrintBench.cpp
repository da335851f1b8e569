// Printing throughput on a 160x50 terminal: one codepoint at a time (Terminal::print), runs of
// codepoints (Terminal::printRun) and runs of ASCII bytes (Terminal::printAsciiRun), long ones
// and the short runs of 1 to 8 bytes found between colour changes. The text
// wraps at the right edge and scrolls, as a program's output does. Bytes are UTF-8 bytes of
// the text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Allocator.h"
#include "terminal/Terminal.h"

namespace {

using zaririrovi::Terminal;

// Builds one fixed text, prints it over and over into a terminal and reports bytes per second.
// Text, byte copies and terminal are made before the timed loop, so only the print calls are
// measured. Each run of a benchmark makes its own terminal and keeps it for all its iterations, so
// later passes print onto a screen and scrollback that earlier ones filled. The ASCII benchmarks
// share the same text, which makes their rates comparable.
constexpr size_t textLength = 64 * 1024;

// Yields null when init reports failure.
std::unique_ptr<Terminal> makeTerminal() {
    auto terminal =
        std::make_unique<Terminal>(zaririrovi::heapAllocator(), zaririrovi::pageAllocator());
    zaririrovi::TerminalOptions options;
    options.columns = 160;
    options.rows = 50;
    options.scrollbackByteLimit = 4'000'000;
    if (!terminal->init(std::move(options)).ok()) {
        return nullptr;
    }
    return terminal;
}

// Words of source-code-like ASCII.
std::vector<uint32_t> asciiText() {
    static const char* const words[] = {"return",
                                        "value",
                                        "=",
                                        "(",
                                        ");",
                                        "if",
                                        "for",
                                        "const",
                                        "auto",
                                        "x",
                                        "+=",
                                        "1;",
                                        "std::vector<int>",
                                        "//",
                                        "the",
                                        "terminal"};
    std::vector<uint32_t> text;
    // The constant seed makes every call return the same text.
    uint64_t state = 12345;
    while (text.size() < textLength) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The word comes from the high bits because the low bits of a power-of-two generator
        // repeat after a few steps. The 16 must match the number of words.
        for (const char* c = words[(state >> 33) % 16]; *c != 0; ++c) {
            text.push_back(static_cast<unsigned char>(*c));
        }
        text.push_back(' ');
    }
    // The last word and its space can overshoot by up to 16 codepoints, so the tail is cut to the
    // exact length.
    text.resize(textLength);
    return text;
}

// Mixed text: ASCII with accented letters, CJK and an emoji now and then.
std::vector<uint32_t> mixedText() {
    static const uint32_t others[] = {0xE9, 0xFC, 0x4E2D, 0x6587, 0xAC00, 0x1F600, 0x03B1, 0x2500};
    std::vector<uint32_t> text = asciiText();
    // Replaces every seventh codepoint, spaces included, so the count stays 65,536 while the UTF-8
    // size grows to 81,920 bytes. Index 0 gets 0xE9, 7 gets 0xFC, and 56 starts the list again.
    for (size_t i = 0; i < text.size(); i += 7) {
        text[i] = others[(i / 7) % 8];
    }
    return text;
}

// Adds up encoded sizes without encoding: 0xE9 counts 2 bytes, 0x4E2D 3 and 0x1F600 4.
size_t utf8Length(const std::vector<uint32_t>& text) {
    size_t bytes = 0;
    for (uint32_t cp : text) {
        bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    return bytes;
}

void printEach(benchmark::State& state, const std::vector<uint32_t>& text) {
    std::unique_ptr<Terminal> terminal = makeTerminal();
    for (auto _ : state) {
        for (uint32_t cp : text) {
            benchmark::DoNotOptimize(terminal->print(cp));
        }
    }
    // Counted after the loop, so measuring the length costs no timed work.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8Length(text)));
}

// Hands over the whole text in one call per iteration, against one call per codepoint in
// printEach.
void printRun(benchmark::State& state, const std::vector<uint32_t>& text) {
    std::unique_ptr<Terminal> terminal = makeTerminal();
    for (auto _ : state) {
        benchmark::DoNotOptimize(terminal->printRun(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8Length(text)));
}

void BM_PrintAscii(benchmark::State& state) {
    printEach(state, asciiText());
}
void BM_PrintRunAscii(benchmark::State& state) {
    printRun(state, asciiText());
}

void BM_PrintAsciiRun(benchmark::State& state) {
    const std::vector<uint32_t> text = asciiText();
    // Narrowing loses nothing, as asciiText holds only values below 0x80; one byte is one
    // codepoint here.
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::unique_ptr<Terminal> terminal = makeTerminal();
    for (auto _ : state) {
        benchmark::DoNotOptimize(terminal->printAsciiRun(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Same work as BM_PrintAsciiRun, but a hyperlink is started before the loop and not ended, so the
// difference is the cost of printing inside a link.
void BM_PrintAsciiRunHyperlinked(benchmark::State& state) {
    const std::vector<uint32_t> text = asciiText();
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::unique_ptr<Terminal> terminal = makeTerminal();
    (void)terminal->screen().startHyperlink("https://example.com/", std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(terminal->printAsciiRun(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The text cut into runs of 1 to 8 bytes (a fixed sequence of lengths), each printed alone: with
// only the run readable (argument 0), or with the rest of the text readable after it, as the
// stream hands its runs over (argument 1).
void BM_PrintShortAsciiRuns(benchmark::State& state) {
    const std::vector<uint32_t> text = asciiText();
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<size_t> lengths;
    uint64_t random = 28;
    for (size_t at = 0; at < bytes.size();) {
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        // The top three bits give 0 to 7, so lengths are 1 to 8. The last is clamped to what is
        // left, so the lengths add up to exactly the text.
        const size_t length = std::min<size_t>(1 + (random >> 61), bytes.size() - at);
        lengths.push_back(length);
        at += length;
    }
    const bool padded = state.range(0) != 0;
    std::unique_ptr<Terminal> terminal = makeTerminal();
    for (auto _ : state) {
        const uint8_t* run = bytes.data();
        for (const size_t length : lengths) {
            // Counted from the start of the run, so it is never below length: 65,536 for the first
            // run, and just the run's own length for the last.
            const size_t readable = padded ? static_cast<size_t>(bytes.data() + bytes.size() - run)
                                           : length;
            benchmark::DoNotOptimize(terminal->printAsciiRun(run, length, readable));
            run += length;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    // Items are runs, which shows the cost per call beside the byte rate.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lengths.size()));
}

void BM_PrintMixed(benchmark::State& state) {
    printEach(state, mixedText());
}
void BM_PrintRunMixed(benchmark::State& state) {
    printRun(state, mixedText());
}

BENCHMARK(BM_PrintAscii);
BENCHMARK(BM_PrintRunAscii);
BENCHMARK(BM_PrintAsciiRun);
BENCHMARK(BM_PrintAsciiRunHyperlinked);
BENCHMARK(BM_PrintShortAsciiRuns)->Arg(0)->Arg(1);
BENCHMARK(BM_PrintMixed);
BENCHMARK(BM_PrintRunMixed);

}  // namespace
