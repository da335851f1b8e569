// Throughput of the Unicode lookups the print path makes per codepoint: the width of each
// codepoint and the grapheme break decision between neighbours, over mixed text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "unicode/CodepointProperty.h"
#include "unicode/GraphemeBreakState.h"

namespace {

using zaririrovi::codepointProperty;
using zaririrovi::codepointWidth;
using zaririrovi::GraphemeBreakClass;
using zaririrovi::GraphemeBreakState;

// 64 KiB codepoints of text mixing Latin with accents, CJK, Hangul, Devanagari conjuncts,
// emoji ZWJ and modifier sequences and flags, all above U+00FF so every one is looked up.
std::vector<std::uint32_t> mixedText() {
    const std::vector<std::uint32_t> samples[] = {
        {0x0100, 0x0301, 0x0107, 0x0113},             // Latin Extended with a combining mark
        {0x4E2D, 0x6587, 0x5B57, 0x7B26},             // CJK
        {0xD55C, 0xAD6D, 0x1100, 0x1161, 0x11A8},     // Hangul syllables and jamo
        {0x0915, 0x094D, 0x0937, 0x093F},             // Devanagari conjunct
        {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467},  // family
        {0x1F44D, 0x1F3FD, 0x2764, 0xFE0F},           // modifier, presentation selector
        {0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7},         // flags
        {0x0410, 0x0411, 0x0412, 0x2500, 0x2502},     // Cyrillic, box drawing
    };
    std::vector<std::uint32_t> text;
    while (text.size() < 65536) {
        for (const auto& sample : samples) text.insert(text.end(), sample.begin(), sample.end());
    }
    text.resize(65536);
    return text;
}

void BM_CodepointWidth(benchmark::State& state) {
    const std::vector<std::uint32_t> text = mixedText();
    for (auto _ : state) {
        unsigned columns = 0;
        for (std::uint32_t cp : text) columns += codepointWidth(cp);
        benchmark::DoNotOptimize(columns);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CodepointWidth);

void BM_GraphemeBreak(benchmark::State& state) {
    const std::vector<std::uint32_t> text = mixedText();
    for (auto _ : state) {
        unsigned clusters = 0;
        GraphemeBreakState breakState = GraphemeBreakState::none;
        GraphemeBreakClass previous = codepointProperty(text[0]).breakClass();
        for (std::size_t i = 1; i < text.size(); ++i) {
            const GraphemeBreakClass current = codepointProperty(text[i]).breakClass();
            const auto result = zaririrovi::graphemeBreak(breakState, previous, current);
            clusters += result.boundary;
            breakState = result.next;
            previous = current;
        }
        benchmark::DoNotOptimize(clusters);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GraphemeBreak);

}  // namespace
