// Throughput of CSI commands carried out on a real terminal through its whole byte stream: a
// full-screen redraw as a text interface sends it (cursor positioning, colours, erase to end of
// line), cursor motion alone (at 160x50 and at 80x24), and the rectangle checksum of the whole
// screen. Each stream is fed to the peers of the same size as well (Debian's libvterm and, when
// built, alacritty's core), a pass of each in turn: the iteration time is ours, the counters carry
// every rate.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/PeerTerminals.h"
#include "parser/CsiCommand.h"
#include "reply/RectangleChecksum.h"
#include "stream/TerminalVtStream.h"
#include "terminal/Terminal.h"

namespace {

using namespace zaririrovi;

constexpr uint16_t kCols = 160;
constexpr uint16_t kRows = 50;

struct BenchTerminal {
    Terminal terminal{heapAllocator(), pageAllocator()};
    std::unique_ptr<TerminalVtStream> vt;

    explicit BenchTerminal(uint16_t cols = kCols, uint16_t rows = kRows) {
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        (void)terminal.init(std::move(options));
        vt = std::make_unique<TerminalVtStream>(terminal);
    }
    void feed(const std::string& bytes) {
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

std::string redrawFrame() {
    std::string frame;
    for (int y = 1; y <= kRows; ++y) {
        frame += "\x1b[" + std::to_string(y) + ";1H\x1b[0;38;5;" + std::to_string(y % 256) + "m";
        frame += "status " + std::to_string(y);
        frame += "\x1b[1;38:2::200:100:50m value\x1b[22;39m \x1b[48;5;236m";
        frame += std::string(60, '.');
        frame += "\x1b[m\x1b[K";
    }
    return frame;
}

std::string motionOnly(uint16_t cols = kCols, uint16_t rows = kRows) {
    std::string s;
    for (int i = 0; i < 500; ++i) {
        s += "\x1b[" + std::to_string(1 + i % rows) + ";" + std::to_string(1 + (i * 7) % cols) + "H";
        s += "\x1b[3A\x1b[5C\x1b[2B\x1b[4D\x1b[" + std::to_string(1 + i % cols) + "G\x1b[2Z";
    }
    return s;
}

template <typename Feed>
double secondsToFeed(Feed&& feed) {
    const auto start = std::chrono::steady_clock::now();
    feed();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void feedBench(benchmark::State& state, const std::string& bytes, uint16_t cols = kCols,
               uint16_t rows = kRows) {
    BenchTerminal ours(cols, rows);
    ombry::bench::PeerTerminals peers(rows, cols, 1000);
    double ourSeconds = 0;
    for (auto _ : state) {
        const double seconds = secondsToFeed([&] { ours.feed(bytes); });
        state.SetIterationTime(seconds);
        ourSeconds += seconds;
        peers.run([&](auto& peer) {
            return secondsToFeed([&] { peer.write(bytes.data(), bytes.size()); });
        });
    }
    const double megabytes = static_cast<double>(bytes.size()) * state.iterations() / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["ours_MBps"] = megabytes / ourSeconds;
    peers.report(state, megabytes, ourSeconds);
}

void BM_CsiRedrawFrame(benchmark::State& state) { feedBench(state, redrawFrame()); }
BENCHMARK(BM_CsiRedrawFrame)->UseManualTime();

void BM_CsiCursorMotion(benchmark::State& state) { feedBench(state, motionOnly()); }
BENCHMARK(BM_CsiCursorMotion)->UseManualTime();

// The same motion in a small window, its positions kept inside 80x24.
void BM_CsiCursorMotion80x24(benchmark::State& state) {
    feedBench(state, motionOnly(80, 24), 80, 24);
}
BENCHMARK(BM_CsiCursorMotion80x24)->UseManualTime();

void BM_RectangleChecksumFullScreen(benchmark::State& state) {
    BenchTerminal t;
    t.feed(redrawFrame());
    const CsiCommand::RectangleChecksum whole{1, 0, 0, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(rectangleChecksum(t.terminal, whole));
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_RectangleChecksumFullScreen);

}  // namespace
