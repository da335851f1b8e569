// Throughput of CSI decoding over a mix of the sequences programs send most (cursor motion,
// erase, SGR with 256-colour and direct colours, modes), and of walking SGR parameters.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>
#include <vector>

#include "parser/CsiDecoder.h"
#include "parser/SgrParser.h"

namespace {

using zaririrovi::CsiParameters;
using zaririrovi::CsiSequence;

// A sequence body after ESC [, final byte last.
CsiSequence collect(std::string_view body) {
    CsiSequence csi;
    std::uint32_t pending = 0;
    bool digits = false;
    for (const char c : body.substr(0, body.size() - 1)) {
        if (c >= '0' && c <= '9') {
            pending = pending * 10 + static_cast<std::uint32_t>(c - '0');
            digits = true;
        } else if (c == ';' || c == ':') {
            auto& p = csi.parameters;
            if (c == ':') p.colonBits |= 1u << p.count;
            p.values[p.count++] = static_cast<std::uint16_t>(pending);
            pending = 0;
            digits = false;
        } else {
            csi.intermediates[csi.intermediateCount++] = static_cast<std::uint8_t>(c);
        }
    }
    csi.finalByte = static_cast<std::uint8_t>(body.back());
    return *CsiSequence::completed(csi, static_cast<std::uint16_t>(pending), digits);
}

std::vector<CsiSequence> mixedSequences() {
    constexpr std::array<std::string_view, 16> bodies = {
        "H", "12;40H", "K",    "2J",     "0m", "1;31m", "38;5;208m", "38:2::10:20:30m",
        "A", "5C",     "?25l", "?2026h", "r",  "3;20r", "?1049h",    "4:3m",
    };
    std::vector<CsiSequence> sequences;
    for (const auto body : bodies) sequences.push_back(collect(body));
    return sequences;
}

void BM_DecodeCsi(benchmark::State& state) {
    const auto sequences = mixedSequences();
    for (auto _ : state) {
        for (const auto& csi : sequences) benchmark::DoNotOptimize(zaririrovi::decodeCsi(csi));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sequences.size()));
}
BENCHMARK(BM_DecodeCsi);

void BM_SgrParse(benchmark::State& state) {
    const CsiParameters parameters =
        collect("0;1;3;4:3;38;5;208;48:2::10:20:30;58;2;1;2;3;9m").parameters;
    for (auto _ : state) {
        zaririrovi::SgrParser parser(parameters);
        while (auto attribute = parser.next()) benchmark::DoNotOptimize(*attribute);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SgrParse);

}  // namespace
