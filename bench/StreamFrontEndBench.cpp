// Throughput of the terminal stream's front end alone (parser, OSC collection, UTF-8 decoding
// and the SIMD scans) into a handler that only counts, per corpus and per SIMD variant.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/CountingStreamHandler.h"
#include "parser/SimdVariant.h"
#include "parser/TerminalStream.h"
#include "support/StreamCorpus.h"

namespace {

using zaririrovi::Parser;

using CountingHandler = ombry::bench::CountingStreamHandler<false>;

constexpr size_t corpusSize = 64 << 20;
constexpr size_t writeSize = 64 << 10;

// Each corpus is built on first request and kept until the process exits, so the variants of one
// kind share the same bytes. Map nodes don't move, so a returned reference stays valid when later
// kinds are added.
const std::string& corpus(ombry::corpus::Kind kind) {
    static std::map<ombry::corpus::Kind, std::string> cache;
    auto it = cache.find(kind);
    if (it == cache.end()) it = cache.emplace(kind, ombry::corpus::make(kind, corpusSize)).first;
    return it->second;
}

void feedCorpus(benchmark::State& state, ombry::corpus::Kind kind, zaririrovi::SimdVariant variant,
                size_t write) {
    // A variant that can't be forced is reported as skipped, before its corpus is built.
    if (!zaririrovi::forceSimdVariant(variant)) {
        state.SkipWithError("variant not supported by this processor");
        return;
    }
    const std::string& bytes = corpus(kind);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    CountingHandler handler;
    // One stream serves all iterations, so parser state left at the end of a pass carries into the
    // next.
    zaririrovi::TerminalStream<CountingHandler> stream(handler);
    for (auto _ : state) {
        // Writes are cut at fixed offsets, whatever the bytes there; the last takes what remains.
        for (size_t i = 0; i < bytes.size(); i += write) {
            stream.write(data + i, std::min(write, bytes.size() - i));
        }
    }
    // Using the sum keeps the optimiser from dropping the handler's work.
    benchmark::DoNotOptimize(handler.sum);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    zaririrovi::resetSimdVariant();
}

// Per-call cost of small writes of plain ASCII text.
void BM_StreamWriteOverhead(benchmark::State& state) {
    const size_t write = static_cast<size_t>(state.range(0));
    const std::string text = ombry::corpus::make(ombry::corpus::Kind::plainAscii, 1 << 20);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    CountingHandler handler;
    zaririrovi::TerminalStream<CountingHandler> stream(handler);
    size_t offset = 0;
    for (auto _ : state) {
        // Wraps before a write would run past the end: with 1 MiB of text and 4096-byte writes,
        // the 257th starts again at 0. A write must not be longer than the text.
        if (offset + write > text.size()) offset = 0;
        stream.write(data + offset, write);
        offset += write;
    }
    benchmark::DoNotOptimize(handler.sum);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * write));
    // One item is one write, so the item rate gives calls per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StreamWriteOverhead)->Arg(1)->Arg(16)->Arg(4096);

int registerCorpusBenchmarks() {
    for (auto kind : ombry::corpus::allKinds) {
        for (auto variant : zaririrovi::allSimdVariants) {
            std::string name = "BM_StreamFrontEnd/" + std::string(ombry::corpus::kindName(kind)) +
                               "/" + std::string(zaririrovi::simdVariantName(variant));
            benchmark::RegisterBenchmark(name.c_str(), feedCorpus, kind, variant, writeSize)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    }
    return 0;
}
// The initialiser registers the benchmarks during static initialisation, before main runs; the
// value itself carries nothing.
const int registered = registerCorpusBenchmarks();

}  // namespace
