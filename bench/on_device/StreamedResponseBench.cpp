// The streamed response core's delta computation over cumulative snapshots, beside copying the
// same snapshots (the least any consumer of cumulative snapshots does). Both run 10,000 snapshots
// growing to the final size; the ratio must not grow with the size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "ai-on-device/response/StreamedSnapshotDeltas.h"

namespace {

constexpr std::size_t snapshotCount = 10'000;

// A final answer of the given size: mixed ASCII, accented and wide characters, with lines.
std::string answerOfSize(std::size_t size) {
    const std::string_view pattern = "Réponse: the tool ran — 結果 ok.\n";
    std::string text;
    text.reserve(size + pattern.size());
    while (text.size() < size) text.append(pattern);
    return text;
}

// The byte length of snapshot i, kept on a character start.
std::size_t snapshotLength(const std::string& answer, std::size_t index) {
    std::size_t length = answer.size() * (index + 1) / snapshotCount;
    while (length < answer.size() && (static_cast<unsigned char>(answer[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

void BM_StreamedDeltas(benchmark::State& state) {
    const auto answer = answerOfSize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        VarekAIFoundationModels::StreamedSnapshotDeltas deltas;
        std::size_t sent = 0;
        for (std::size_t i = 0; i < snapshotCount; ++i) {
            // The platform hands each snapshot over as its own text.
            std::string snapshot = answer.substr(0, snapshotLength(answer, i));
            if (auto delta = deltas.next(snapshot)) sent += delta->size();
        }
        benchmark::DoNotOptimize(sent);
    }
    state.SetLabel("10000 snapshots");
}

void BM_CopySnapshots(benchmark::State& state) {
    const auto answer = answerOfSize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t copied = 0;
        for (std::size_t i = 0; i < snapshotCount; ++i) {
            std::string snapshot = answer.substr(0, snapshotLength(answer, i));
            benchmark::DoNotOptimize(snapshot.data());
            copied += snapshot.size();
        }
        benchmark::DoNotOptimize(copied);
    }
    state.SetLabel("10000 snapshots");
}

}  // namespace

BENCHMARK(BM_StreamedDeltas)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySnapshots)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
