// The stream's bulk UTF-8 decoder alone on the mixed-text corpus (accented Latin, CJK, emoji
// sequences, combining marks), in the SIMD variant chosen at run time: decoding speed without
// the terminal's printing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "parser/SimdScan.h"
#include "support/StreamCorpus.h"

namespace {

void BM_ConvertUtf8Mixed(benchmark::State& state) {
    const std::string text = ombry::corpus::make(ombry::corpus::Kind::mixedUtf8, 1 << 20);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<uint32_t> out(4096);
    for (auto _ : state) {
        // In the front end's chunks of 4 KiB.
        for (size_t i = 0; i + 4096 <= text.size(); i += 4096) {
            benchmark::DoNotOptimize(zaririrovi::simd::convertUtf8(bytes + i, 4096, out.data()));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (text.size() / 4096 * 4096)));
}
BENCHMARK(BM_ConvertUtf8Mixed);

}  // namespace
