// Cleaning a paste of Windows line endings ("ab" CR LF repeated) of 1, 4 and 16 MiB: every
// step is one pass, so the time grows with the size and not with its square.

#include <benchmark/benchmark.h>

#include <string>

#include "OmbryLibrary/paste/PasteCleaner.h"

namespace {

std::string crlfText(std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += "ab\r\n";
    text.resize(size);
    return text;
}

void BM_PasteCleanerCRLF(benchmark::State& state) {
    const std::string text = crlfText(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        auto result = OmbryLibrary::PasteCleaner::clean(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PasteCleanerCRLF)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
