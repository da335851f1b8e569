// Throughput of paste encoding: the safety test and the sanitised, bracketed encoding of a
// 10 MB paste of source-code-like text (line feeds, tabs, an occasional control byte), as the
// bytes the program receives. Reported in bytes per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "input/PasteEncoder.h"

namespace {

using namespace zaririrovi;

std::string pasteText() {
    constexpr size_t size = 10 * 1000 * 1000;
    const std::string line = "\tif (value < limit) { total += value; }  // keep going\n";
    std::string text;
    text.reserve(size + line.size());
    for (size_t n = 0; text.size() < size; ++n) {
        text += line;
        if (n % 97 == 0) text += '\x08';
    }
    text.resize(size);
    return text;
}

void BM_PasteSanitiseEncode(benchmark::State& state) {
    const std::string text = pasteText();
    const bool bracketed = state.range(0) != 0;
    uint64_t sink = 0;
    const ReplySink out{&sink, [](void* self, const uint8_t* bytes, size_t n) {
                            *static_cast<uint64_t*>(self) += n + bytes[n - 1];
                        }};
    for (auto _ : state) {
        const bool safe = pasteIsSafe(text, bracketed);
        benchmark::DoNotOptimize(safe);
        encodePaste(text, bracketed, out);
        benchmark::DoNotOptimize(sink);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PasteSanitiseEncode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
