// The whole terminal (stream front end, handler, screen and scrollback) against Debian's
// libvterm and, when built, alacritty's core on the same corpora: 64 MiB each, written in 64 KiB
// writes into a 160x50 terminal with 10,000 lines of scrollback. Each corpus reports our MB/s,
// each peer's and the ratios, all measured in the same run. The per-call cost and the spread of
// small writes are measured for each as well.
// The scrollback depth is given once as a byte limit and once as a row limit: the page list
// recycles pages under the first and frees and allocates them under the second. Each corpus runs
// once more at 80x24 under the byte limit (names ending in /80x24): a small window keeps fewer
// cells per page and wraps the corpora's long lines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/PeerTerminals.h"
#include "stream/TerminalVtStream.h"
#include "support/StreamCorpus.h"
#include "terminal/Terminal.h"

namespace {

using namespace zaririrovi;

struct GridSize {
    uint16_t cols;
    uint16_t rows;
};
constexpr GridSize kWide{160, 50};
constexpr GridSize kSmall{80, 24};
constexpr uint64_t kScrollbackLines = 10'000;
constexpr size_t kCorpusSize = 64 << 20;
constexpr size_t kWriteSize = 64 << 10;

const std::string& corpus(ombry::corpus::Kind kind) {
    static std::map<ombry::corpus::Kind, std::string> cache;
    auto it = cache.find(kind);
    if (it == cache.end()) it = cache.emplace(kind, ombry::corpus::make(kind, kCorpusSize)).first;
    return it->second;
}

// How the scrollback depth is given: as a row limit (the lines a user asks for), or as the page
// bytes those lines take (the limit the page list recycles pages under).
enum class Scrollback { rows, bytes };

// Our terminal as a pane holds it; replies are dropped.
class OurTerminal {
public:
    explicit OurTerminal(Scrollback scrollback = Scrollback::bytes, GridSize size = kWide)
        : terminal_(heapAllocator(), pageAllocator()) {
        TerminalOptions options;
        options.columns = size.cols;
        options.rows = size.rows;
        if (scrollback == Scrollback::rows) {
            options.scrollbackByteLimit = std::nullopt;
            options.scrollbackRowLimit = kScrollbackLines;
        } else {
            // The rows' cells, 8 bytes a cell.
            options.scrollbackByteLimit = kScrollbackLines * size.cols * 8;
        }
        if (!terminal_.init(std::move(options)).ok()) std::abort();
        stream_ = std::make_unique<TerminalVtStream>(terminal_);
        stream_->handler().host.writePty = ReplySink{nullptr, [](void*, const uint8_t*, size_t) {}};
    }
    void write(const char* bytes, size_t length) {
        stream_->write(reinterpret_cast<const uint8_t*>(bytes), length);
    }
    uint64_t check() { return terminal_.screen().cursor().x + terminal_.screen().pages().totalRows(); }
    // The node of the newest page: it changes when a write adds a page.
    const void* lastPage() { return terminal_.screen().pages().last(); }

private:
    Terminal terminal_;
    std::unique_ptr<TerminalVtStream> stream_;
};

// libvterm at the same size with a scrollback of the same depth.
class Vterm : public ombry::bench::LibvtermTerminal {
public:
    explicit Vterm(GridSize size = kWide)
        : LibvtermTerminal(size.rows, size.cols, kScrollbackLines) {}
    const void* lastPage() { return nullptr; }
};

#ifdef OMBRY_BENCH_ALACRITTY
// alacritty's core at the same size with a history of the same depth.
class Alacritty : public ombry::bench::AlacrittyTerminal {
public:
    explicit Alacritty(GridSize size = kWide)
        : AlacrittyTerminal(size.rows, size.cols, kScrollbackLines) {}
    const void* lastPage() { return nullptr; }
};
#endif

template <typename Target>
double secondsToWrite(Target& target, const std::string& bytes, size_t writeSize) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < bytes.size(); i += writeSize) {
        target.write(bytes.data() + i, std::min(writeSize, bytes.size() - i));
    }
    benchmark::DoNotOptimize(target.check());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One corpus through ours and each peer; the iteration time is ours, the counters carry every
// rate.
void BM_TerminalStream(benchmark::State& state, ombry::corpus::Kind kind, Scrollback scrollback,
                       GridSize size) {
    const std::string& bytes = corpus(kind);
    OurTerminal ours(scrollback, size);
    ombry::bench::PeerTerminals peers(size.rows, size.cols, kScrollbackLines);
    double ourSeconds = 0;
    for (auto _ : state) {
        const double seconds = secondsToWrite(ours, bytes, kWriteSize);
        state.SetIterationTime(seconds);
        ourSeconds += seconds;
        peers.run([&](auto& peer) { return secondsToWrite(peer, bytes, kWriteSize); });
    }
    const double megabytes = static_cast<double>(bytes.size()) * state.iterations() / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
    state.counters["ours_MBps"] = megabytes / ourSeconds;
    peers.report(state, megabytes, ourSeconds);
}

// The per-call cost of writes of a few bytes of plain text.
template <typename Target>
void BM_TerminalStreamWriteOverhead(benchmark::State& state) {
    const size_t write = static_cast<size_t>(state.range(0));
    const std::string& text = corpus(ombry::corpus::Kind::plainAscii);
    Target target;
    size_t offset = 0;
    for (auto _ : state) {
        if (offset + write > text.size()) offset = 0;
        target.write(text.data() + offset, write);
        offset += write;
    }
    benchmark::DoNotOptimize(target.check());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * write));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_TEMPLATE(BM_TerminalStreamWriteOverhead, OurTerminal)->Arg(1)->Arg(16)->Arg(4096);
BENCHMARK_TEMPLATE(BM_TerminalStreamWriteOverhead, Vterm)->Arg(1)->Arg(16)->Arg(4096);
#ifdef OMBRY_BENCH_ALACRITTY
BENCHMARK_TEMPLATE(BM_TerminalStreamWriteOverhead, Alacritty)->Arg(1)->Arg(16)->Arg(4096);
#endif

// The spread of single small writes once the scrollback is full (64 MiB written first): each of
// 2,000,000 writes of plain text timed alone. Counters in nanoseconds: p50, p99, p99.9 and the
// maximum, and of the writes slower than the p99.9 the share that added a page, with the writes
// that added a page and their p50 (ours only).
template <typename Target>
void BM_TerminalStreamWriteLatency(benchmark::State& state) {
    constexpr size_t kWrites = 2'000'000;
    const size_t write = static_cast<size_t>(state.range(0));
    const std::string& text = corpus(ombry::corpus::Kind::plainAscii);
    Target target;
    std::vector<double> nanos(kWrites);
    std::vector<bool> addedPage(kWrites);
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); i += kWriteSize) {
            target.write(text.data() + i, std::min(kWriteSize, text.size() - i));
        }
        size_t offset = 0;
        for (size_t i = 0; i < kWrites; ++i) {
            if (offset + write > text.size()) offset = 0;
            const void* before = target.lastPage();
            const auto start = std::chrono::steady_clock::now();
            target.write(text.data() + offset, write);
            const auto end = std::chrono::steady_clock::now();
            nanos[i] = std::chrono::duration<double, std::nano>(end - start).count();
            addedPage[i] = target.lastPage() != before;
            offset += write;
        }
    }
    benchmark::DoNotOptimize(target.check());
    std::vector<double> sorted = nanos;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double share) { return sorted[static_cast<size_t>(share * (kWrites - 1))]; };
    const double tail = at(0.999);
    size_t slow = 0;
    size_t slowWithPage = 0;
    std::vector<double> pageWrites;
    for (size_t i = 0; i < kWrites; ++i) {
        if (addedPage[i]) pageWrites.push_back(nanos[i]);
        if (nanos[i] <= tail) continue;
        ++slow;
        slowWithPage += addedPage[i] ? 1 : 0;
    }
    std::sort(pageWrites.begin(), pageWrites.end());
    if (!pageWrites.empty()) state.counters["new_page_p50_ns"] = pageWrites[pageWrites.size() / 2];
    state.counters["new_pages"] = static_cast<double>(pageWrites.size());
    state.counters["p50_ns"] = at(0.5);
    state.counters["p99_ns"] = at(0.99);
    state.counters["p99.9_ns"] = tail;
    state.counters["max_ns"] = sorted.back();
    state.counters["tail_new_page_share"] = slow ? static_cast<double>(slowWithPage) / slow : 0;
}
BENCHMARK_TEMPLATE(BM_TerminalStreamWriteLatency, OurTerminal)->Arg(16)->Arg(64)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TerminalStreamWriteLatency, Vterm)->Arg(16)->Arg(64)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#ifdef OMBRY_BENCH_ALACRITTY
BENCHMARK_TEMPLATE(BM_TerminalStreamWriteLatency, Alacritty)->Arg(16)->Arg(64)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

void registerCorpusBenchmark(ombry::corpus::Kind kind, Scrollback scrollback, GridSize size,
                             std::string_view suffix) {
    const std::string name = "BM_TerminalStream/" + std::string(ombry::corpus::kindName(kind)) +
                             (scrollback == Scrollback::rows ? "/row_limit" : "/byte_limit") +
                             std::string(suffix);
    benchmark::RegisterBenchmark(name.c_str(), BM_TerminalStream, kind, scrollback, size)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

int registerCorpusBenchmarks() {
    for (auto scrollback : {Scrollback::bytes, Scrollback::rows}) {
        for (auto kind : ombry::corpus::allKinds) {
            registerCorpusBenchmark(kind, scrollback, kWide, "");
        }
    }
    for (auto kind : ombry::corpus::allKinds) {
        registerCorpusBenchmark(kind, Scrollback::bytes, kSmall, "/80x24");
    }
    return 0;
}
const int registered = registerCorpusBenchmarks();

}  // namespace
