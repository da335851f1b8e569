// Colour-dense output (an SGR change every 1 to 8 cells, 16-colour, 256-colour and truecolour
// foreground and background, bold, italic, underline and inverse) through the whole terminal,
// beside Debian's libvterm (and alacritty's core, when built) in the same run, and what the
// scrollback costs under it:
// - steady state: 160x50 with 10,000 rows of scrollback, 64 MiB in 64 KiB writes after a first
//   64 MiB has filled the scrollback; reports every rate, the ratios, and per 64 MiB fed the
//   minor page faults (getrusage) and the mmap and munmap calls the process's page memory
//   arenas made;
// - filling an empty 1,000,000-row scrollback against feeding the full one, twice: first with
//   memory the process never had ("fresh_"), then with memory it had and gave back ("reused_");
//   the resident bytes per row before and after compression;
// - a full compression pass over that scrollback, and the steps that confirm it is complete,
//   with the page bytes per row before and after;
// - the full compression pass alone, repeated over a 100,000-row scrollback, with the rate of
//   restoring the pages it compressed.
// The corpus is generated with a fixed seed; its shape (sequences per KB, share of bytes inside
// sequences) is reported with the results.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Allocator.h"
#include "base/PageArena.h"
#include "bench/CountingStreamHandler.h"
#include "bench/PeerTerminals.h"
#include "stream/TerminalVtStream.h"
#include "support/StreamCorpus.h"
#include "terminal/Terminal.h"

namespace {

using namespace zaririrovi;

constexpr uint16_t kCols = 160;
constexpr uint16_t kRows = 50;
constexpr uint64_t kScrollbackLines = 10'000;
constexpr uint64_t kDeepScrollbackLines = 1'000'000;
constexpr uint64_t kPassScrollbackLines = 100'000;
constexpr size_t kCorpusSize = 64 << 20;
constexpr size_t kWriteSize = 64 << 10;
constexpr uint64_t kSeed = 0xC010'5DE5'5E00'0001ull;

// --- the corpus

struct CorpusShape {
    uint64_t sequences = 0;
    uint64_t sequenceBytes = 0;
};

class ColourDenseWriter {
public:
    explicit ColourDenseWriter(uint64_t seed) : random_(seed) {}

    std::string make(size_t size) {
        std::string out;
        out.reserve(size + 256);
        while (out.size() < size) line(out);
        out.resize(size);
        return out;
    }
    const CorpusShape& shape() const { return shape_; }

private:
    void line(std::string& out) {
        const uint32_t cells = 40 + random_.below(kCols - 40 + 1);
        for (uint32_t written = 0; written < cells;) {
            sequence(out);
            const uint32_t run = std::min(1 + random_.below(8), cells - written);
            for (uint32_t i = 0; i < run; ++i) {
                out += static_cast<char>(random_.below(5) == 0 ? ' ' : '!' + random_.below(94));
            }
            written += run;
        }
        out += "\x1b[m\r\n";
        count(5);
    }

    // One SGR sequence: a colour and sometimes an attribute change, or a reset.
    void sequence(std::string& out) {
        const size_t start = out.size();
        out += "\x1b[";
        switch (random_.below(10)) {
            case 0:
                out += '0';
                break;
            case 1: {  // an attribute on or off
                static constexpr std::string_view attributes[] = {"1", "3", "4", "7",
                                                                  "22", "23", "24", "27"};
                out += random_.pick(attributes);
                break;
            }
            default:
                if (random_.below(3) == 0) {
                    static constexpr std::string_view attributes[] = {"1;", "3;", "4;", "7;"};
                    out += random_.pick(attributes);
                }
                colour(out, random_.below(3) == 0);
                if (random_.below(3) == 0) {
                    out += ';';
                    colour(out, random_.below(3) != 0);
                }
        }
        out += 'm';
        count(out.size() - start);
    }

    void colour(std::string& out, bool background) {
        const int base = background ? 40 : 30;
        switch (random_.below(3)) {
            case 0:
                out += std::to_string((random_.below(2) ? base : base + 60) + random_.below(8));
                break;
            case 1:
                out += std::to_string(base + 8) + ";5;" + std::to_string(random_.below(256));
                break;
            default:
                out += std::to_string(base + 8) + ";2;" + std::to_string(random_.below(256)) +
                       ';' + std::to_string(random_.below(256)) + ';' +
                       std::to_string(random_.below(256));
        }
    }

    void count(size_t bytes) {
        shape_.sequences += 1;
        shape_.sequenceBytes += bytes;
    }

    ombry::corpus::Random random_;
    CorpusShape shape_;
};

struct Corpus {
    std::string bytes;
    CorpusShape shape;
};

const Corpus& colourDense() {
    static const Corpus corpus = [] {
        ColourDenseWriter writer(kSeed);
        Corpus c;
        c.bytes = writer.make(kCorpusSize);
        c.shape = writer.shape();
        return c;
    }();
    return corpus;
}

void reportShape(benchmark::State& state, const Corpus& corpus) {
    const double kilobytes = static_cast<double>(corpus.bytes.size()) / 1024.0;
    state.counters["seq_per_KB"] = static_cast<double>(corpus.shape.sequences) / kilobytes;
    state.counters["seq_share"] = static_cast<double>(corpus.shape.sequenceBytes) /
                                  static_cast<double>(corpus.bytes.size());
}

// --- what the system is asked for

// The process's resident bytes (/proc/self/statm).
double residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    unsigned long long size = 0, resident = 0;
    if (file != nullptr) {
        if (std::fscanf(file, "%llu %llu", &size, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(systemPageSize);
}

uint64_t minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_minflt);
}

// Faults and the arenas' mmap and munmap calls between construction and report().
class SystemCounts {
public:
    SystemCounts() : faults_(minorFaults()), maps_(arenaCalls(false)), unmaps_(arenaCalls(true)) {}
    void report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "faults"] = static_cast<double>(minorFaults() - faults_);
        state.counters[prefix + "mmaps"] = static_cast<double>(arenaCalls(false) - maps_);
        state.counters[prefix + "munmaps"] = static_cast<double>(arenaCalls(true) - unmaps_);
    }

private:
    // The mmap (or munmap) calls of the page memory arenas.
    static uint64_t arenaCalls(bool unmaps) {
        const PageArena::Counts pages = processPageArena().counts();
        const PageArena::Counts side = processSideArena().counts();
        return unmaps ? pages.munmaps + side.munmaps : pages.mmaps + side.mmaps;
    }

    uint64_t faults_;
    uint64_t maps_;
    uint64_t unmaps_;
};

// --- the terminals

class OurTerminal {
public:
    OurTerminal(Allocator& pages, uint64_t scrollbackRows) : terminal_(heapAllocator(), pages) {
        TerminalOptions options;
        options.columns = kCols;
        options.rows = kRows;
        options.scrollbackByteLimit = std::nullopt;
        options.scrollbackRowLimit = scrollbackRows;
        if (!terminal_.init(std::move(options)).ok()) std::abort();
        stream_ = std::make_unique<TerminalVtStream>(terminal_);
        stream_->handler().host.writePty = ReplySink{nullptr, [](void*, const uint8_t*, size_t) {}};
    }
    void write(const char* bytes, size_t length) {
        stream_->write(reinterpret_cast<const uint8_t*>(bytes), length);
    }
    uint64_t check() { return terminal_.screen().cursor().x + pages().totalRows(); }
    PageList& pages() { return terminal_.primary().pages(); }

private:
    Terminal terminal_;
    std::unique_ptr<TerminalVtStream> stream_;
};

template <typename Target>
double secondsToWrite(Target& target, const std::string& bytes) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < bytes.size(); i += kWriteSize) {
        target.write(bytes.data() + i, std::min(kWriteSize, bytes.size() - i));
    }
    benchmark::DoNotOptimize(target.check());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double megabytes(const std::string& bytes) { return static_cast<double>(bytes.size()) / 1e6; }

// The steady state: the scrollback is full before the measured 64 MiB.
void BM_ColourDenseSteady(benchmark::State& state) {
    const Corpus& corpus = colourDense();
    OurTerminal ours(pageAllocator(), kScrollbackLines);
    ombry::bench::PeerTerminals peers(kRows, kCols, kScrollbackLines);
    (void)secondsToWrite(ours, corpus.bytes);
    peers.each([&](auto& peer) { (void)secondsToWrite(peer, corpus.bytes); });
    double ourSeconds = 0;
    for (auto _ : state) {
        const SystemCounts counts;
        const double seconds = secondsToWrite(ours, corpus.bytes);
        counts.report(state, "per64MiB_");
        state.SetIterationTime(seconds);
        ourSeconds += seconds;
        peers.run([&](auto& peer) { return secondsToWrite(peer, corpus.bytes); });
    }
    const double fed = megabytes(corpus.bytes) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(corpus.bytes.size() * state.iterations()));
    state.counters["ours_MBps"] = fed / ourSeconds;
    peers.report(state, fed, ourSeconds);
    state.counters["bytes_per_row"] = static_cast<double>(ours.pages().pageBytes()) /
                                      static_cast<double>(ours.pages().totalRows());
    reportShape(state, corpus);
}
BENCHMARK(BM_ColourDenseSteady)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Our terminal alone in the steady state, for profiling the core without libvterm's share.
void BM_ColourDenseSteadyCoreOnly(benchmark::State& state) {
    const Corpus& corpus = colourDense();
    OurTerminal ours(pageAllocator(), kScrollbackLines);
    (void)secondsToWrite(ours, corpus.bytes);
    for (auto _ : state) state.SetIterationTime(secondsToWrite(ours, corpus.bytes));
    state.SetBytesProcessed(static_cast<int64_t>(corpus.bytes.size() * state.iterations()));
}
BENCHMARK(BM_ColourDenseSteadyCoreOnly)->Unit(benchmark::kMillisecond)->UseManualTime();

// The stream's front end alone over the corpus, into a handler that only counts: with plain SGR
// taken apart from other sequences (as the terminal's handler takes it), and without.
template <bool TakesSgr>
void BM_ColourDenseFrontEnd(benchmark::State& state) {
    const Corpus& corpus = colourDense();
    ombry::bench::CountingStreamHandler<TakesSgr> handler;
    TerminalStream<ombry::bench::CountingStreamHandler<TakesSgr>> stream(handler);
    const auto* bytes = reinterpret_cast<const uint8_t*>(corpus.bytes.data());
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.bytes.size(); i += kWriteSize) {
            stream.write(bytes + i, std::min(kWriteSize, corpus.bytes.size() - i));
        }
    }
    benchmark::DoNotOptimize(handler.sum);
    state.SetBytesProcessed(static_cast<int64_t>(corpus.bytes.size() * state.iterations()));
}
BENCHMARK(BM_ColourDenseFrontEnd<true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourDenseFrontEnd<false>)->Unit(benchmark::kMillisecond);

uint64_t compressedBytes(const PageList& list) {
    uint64_t total = 0;
    for (const PageNode* node = list.first(); node != nullptr; node = node->next) {
        total += node->isCompressed() ? node->compressed.size() : node->header().memorySize;
    }
    return total;
}

// Fills an empty 1,000,000-row scrollback up to its first prune (it only grows until then);
// reports the rate and what was asked of the system under `prefix`, returns the seconds taken.
double fillDeep(benchmark::State& state, OurTerminal& terminal, const std::string& bytes,
                const std::string& prefix) {
    PageList& list = terminal.pages();
    const SystemCounts counts;
    const auto start = std::chrono::steady_clock::now();
    size_t filled = 0;
    while (list.totalRows() < kDeepScrollbackLines) {
        const size_t at = filled % bytes.size();
        const size_t length = std::min(kWriteSize, bytes.size() - at);
        terminal.write(bytes.data() + at, length);
        filled += length;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counts.report(state, prefix + "fill_");
    state.counters[prefix + "fill_MBps"] = static_cast<double>(filled) / 1e6 / seconds;
    return seconds;
}

const std::string& plainText() {
    static const std::string plain =
        ombry::corpus::make(ombry::corpus::Kind::plainAscii, kCorpusSize, kSeed);
    return plain;
}

// An empty 1,000,000-row scrollback filled, then fed on once full; then compressed in one full
// pass, and the steps it takes to confirm every page is compressed. Run for the colour-dense
// corpus and for plain text.
void BM_DeepScrollback(benchmark::State& state, bool colour) {
    const std::string& bytes = colour ? colourDense().bytes : plainText();
    for (auto _ : state) {
        // A first terminal fills with memory the process never had, and is closed; a second
        // fills at once with the memory the first gave back, and goes on to the steady state
        // and compression.
        double fillSeconds = 0;
        {
            OurTerminal first(pageAllocator(), kDeepScrollbackLines);
            fillSeconds = fillDeep(state, first, bytes, "fresh_");
        }
        const double residentBefore = residentBytes();
        OurTerminal ours(pageAllocator(), kDeepScrollbackLines);
        PageList& list = ours.pages();
        (void)fillDeep(state, ours, bytes, "reused_");
        const SystemCounts steadyCounts;
        const double steadySeconds = secondsToWrite(ours, bytes);
        steadyCounts.report(state, "steady_");
        const double plainBytesPerRow =
            static_cast<double>(list.pageBytes()) / static_cast<double>(list.totalRows());
        const double rows = static_cast<double>(list.totalRows());
        const double residentPerRow = (residentBytes() - residentBefore) / rows;

        auto start = std::chrono::steady_clock::now();
        (void)list.compressPages(CompressionMode::fullPass);
        const double passSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        uint64_t steps = 1;
        while (list.compressPages(CompressionMode::step) != CompressionProgress::complete) {
            ++steps;
        }
        const double stepSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(fillSeconds);

        state.counters["rss_per_row"] = residentPerRow;
        state.counters["compressed_rss_per_row"] = (residentBytes() - residentBefore) / rows;
        state.counters["steady_MBps"] = megabytes(bytes) / steadySeconds;
        for (const std::string fill : {"fresh_", "reused_"}) {
            state.counters[fill + "fill_share"] =
                state.counters[fill + "fill_MBps"] / (megabytes(bytes) / steadySeconds);
        }
        state.counters["pass_GBps"] = static_cast<double>(list.pageBytes()) / 1e9 / passSeconds;
        state.counters["pass_page_GB"] = static_cast<double>(list.pageBytes()) / 1e9;
        state.counters["confirm_steps"] = static_cast<double>(steps);
        state.counters["confirm_ms"] = stepSeconds * 1e3;
        state.counters["bytes_per_row"] = plainBytesPerRow;
        state.counters["compressed_bytes_per_row"] =
            static_cast<double>(compressedBytes(list)) / static_cast<double>(list.totalRows());
    }
}
BENCHMARK_CAPTURE(BM_DeepScrollback, colour_dense, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DeepScrollback, plain_ascii, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The full compression pass alone, repeated over one 100,000-row scrollback: each iteration
// compresses every page it can (timed) and restores them all (timed apart), for the
// colour-dense corpus and plain text. Rates count page memory.
void BM_CompressionPass(benchmark::State& state, bool colour) {
    const std::string& bytes = colour ? colourDense().bytes : plainText();
    OurTerminal ours(pageAllocator(), kPassScrollbackLines);
    PageList& list = ours.pages();
    (void)secondsToWrite(ours, bytes);
    double passSeconds = 0;
    double restoreSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        (void)list.compressPages(CompressionMode::fullPass);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        passSeconds += seconds;
        state.SetIterationTime(seconds);
        state.counters["compressed_bytes_per_row"] =
            static_cast<double>(compressedBytes(list)) / static_cast<double>(list.totalRows());
        start = std::chrono::steady_clock::now();
        for (PageNode* node = list.first(); node != nullptr; node = node->next) {
            benchmark::DoNotOptimize(node->access().rows);
        }
        restoreSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double passed = static_cast<double>(list.pageBytes()) *
                          static_cast<double>(state.iterations()) / 1e9;
    state.counters["pass_GBps"] = passed / passSeconds;
    state.counters["restore_GBps"] = passed / restoreSeconds;
    state.counters["bytes_per_row"] =
        static_cast<double>(list.pageBytes()) / static_cast<double>(list.totalRows());
}
BENCHMARK_CAPTURE(BM_CompressionPass, colour_dense, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
BENCHMARK_CAPTURE(BM_CompressionPass, plain_ascii, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);

}  // namespace
