// Formatter export of 100,000 styled rows as plain text, VT and HTML, reported as output
// bytes per second; beside it, in the same run, xterm.js's serialize addon exporting the same
// content as VT (BM_XtermSerializeVt: the build installs its packages from the lock file of
// bench/xterm-serialize; without them it fails, saying so). BM_ExportCompressedScrollbackMemory
// reports the resident memory a full export of a compressed scrollback adds at its peak and after.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "format/FormatSink.h"
#include "format/TerminalFormatter.h"
#include "page-list/PageList.h"
#include "support/StreamTerminalSupport.h"

namespace {

using namespace zaririrovi;

constexpr uint16_t benchCols = 80;
constexpr uint16_t benchRows = 24;
constexpr int styledRows = 100'000;

// 100,000 rows of coloured, bold, underlined and plain words.
const std::string& styledStream() {
    static const std::string stream = [] {
        std::string out;
        static constexpr const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo",
                                                "foxtrot", "golf", "hotel"};
        for (int row = 0; row < styledRows; ++row) {
            out += "\x1b[38;5;" + std::to_string(row % 256) + "m" + std::to_string(row) +
                   "\x1b[0m ";
            for (int w = 0; w < 8; ++w) {
                const int pick = (row + w) % 8;
                if (pick == 1) out += "\x1b[1m";
                if (pick == 3) out += "\x1b[4;38;2;10;200;30m";
                out += words[pick];
                if (pick == 1 || pick == 3) out += "\x1b[0m";
                out += ' ';
            }
            out += "\r\n";
        }
        return out;
    }();
    return stream;
}

std::unique_ptr<testing::StreamTerminal> styledTerminal() {
    auto t = std::make_unique<testing::StreamTerminal>(benchCols, benchRows, heapAllocator(),
                                                        pageAllocator(), 1'000'000'000);
    t->feed(styledStream());
    return t;
}

void BM_FormatterExport(benchmark::State& state) {
    static std::unique_ptr<testing::StreamTerminal> t = styledTerminal();
    TerminalFormatterOptions options;
    options.terminal = &t->terminal;
    options.head.format = static_cast<FormatKind>(state.range(0));
    options.extras = 0;
    CountingSink counting;
    (void)TerminalFormatter::format(options, counting);
    std::vector<uint8_t> buffer(counting.count());
    for (auto _ : state) {
        FixedSink sink(buffer.data(), buffer.size());
        if (!TerminalFormatter::format(options, sink).ok()) state.SkipWithError("format failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(buffer.size()));
    state.counters["output_MB"] = static_cast<double>(buffer.size()) / 1e6;
}
BENCHMARK(BM_FormatterExport)->Arg(0)->Arg(1)->Arg(2)->ArgName("plain0_vt1_html2")
    ->Unit(benchmark::kMillisecond);

void BM_XtermSerializeVt(benchmark::State& state) {
    const std::string folder = std::string(OMBRY_BENCH_NODE_DIR) + "/xterm-serialize";
    if (!std::filesystem::exists(folder + "/node_modules/@xterm/addon-serialize")) {
        const std::string reason = "xterm.js packages missing in " + folder +
                                   " (the build's npm ci of bench/xterm-serialize failed)";
        state.SkipWithError(reason.c_str());
        for (auto _ : state) {
        }
        return;
    }
    const std::string input = "/tmp/ombry-formatter-bench-" + std::to_string(getpid()) + ".vt";
    std::ofstream(input, std::ios::binary) << styledStream();
    for (auto _ : state) {
        const std::string command = "node " + folder + "/serialize.mjs " + input + " " +
                                    std::to_string(benchCols) + " " + std::to_string(benchRows) +
                                    " " + std::to_string(styledRows + benchRows);
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 256> line{};
        const bool read = pipe != nullptr && fgets(line.data(), line.size(), pipe) != nullptr;
        if (pipe != nullptr) pclose(pipe);
        double bytes = 0;
        double seconds = 0;
        if (!read || std::sscanf(line.data(), "{\"bytes\":%lf,\"seconds\":%lf}", &bytes,
                                 &seconds) != 2 ||
            seconds <= 0) {
            state.SkipWithError("the xterm.js run failed");
            continue;
        }
        state.SetIterationTime(seconds);
        state.counters["bytes_per_second"] =
            benchmark::Counter(bytes / seconds, benchmark::Counter::kDefaults,
                               benchmark::Counter::OneK::kIs1024);
    }
    std::filesystem::remove(input);
}
BENCHMARK(BM_XtermSerializeVt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0;
    uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE))) / 1e6;
}

// The process's peak resident size since the last reset (VmHWM), in megabytes; none when the
// kernel does not report it.
std::optional<double> peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        return std::stod(line.substr(6)) * 1024 / 1e6;
    }
    return std::nullopt;
}

// Makes the peak resident size start again from the current one.
bool resetPeakResident() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

// Counts the output and samples the resident size every 16 KiB of it, keeping the largest: the
// export's peak while its pages are decompressed one after another.
class ResidentSamplingSink final : public FormatSink {
  public:
    bool write(const uint8_t*, size_t length) noexcept override {
        count_ += length;
        sinceSample_ += length;
        if (sinceSample_ >= sampleBytes) {
            sinceSample_ = 0;
            peak_ = std::max(peak_, residentMegabytes());
        }
        return true;
    }
    uint64_t count() const noexcept { return count_; }
    double peak() const noexcept { return peak_; }

  private:
    static constexpr uint64_t sampleBytes = 16 << 10;
    uint64_t count_ = 0;
    uint64_t sinceSample_ = 0;
    double peak_ = 0;
};

// What exporting a compressed scrollback costs in memory: the peak resident growth during the
// export (pages decompressed on the way), from samples taken as the output is written and the
// kernel's high-water mark, reset just before. The heap's free memory goes back to the system
// first, so what earlier benchmarks freed cannot hide the export's own allocations.
void BM_ExportCompressedScrollbackMemory(benchmark::State& state) {
    for (auto _ : state) {
        auto t = styledTerminal();
        t->screen().pages().compressPages(CompressionMode::fullPass);
        malloc_trim(0);
        const double before = residentMegabytes();
        if (!resetPeakResident() || !peakResidentMegabytes()) {
            state.SkipWithError("the kernel's peak resident size cannot be reset or read");
            return;
        }
        TerminalFormatterOptions options;
        options.terminal = &t->terminal;
        options.head.format = FormatKind::plain;
        ResidentSamplingSink sink;
        if (!TerminalFormatter::format(options, sink).ok()) state.SkipWithError("failed");
        const double peak = std::max(sink.peak(), peakResidentMegabytes().value_or(before));
        state.counters["peak_growth_MB"] = peak - before;
        state.counters["rss_after_MB"] = residentMegabytes() - before;
        state.counters["output_MB"] = static_cast<double>(sink.count()) / 1e6;
    }
}
BENCHMARK(BM_ExportCompressedScrollbackMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
