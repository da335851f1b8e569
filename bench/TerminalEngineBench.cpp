// Program output through the terminal engine (its lock, screen-clear scanner and command
// tracking included) beside the core alone through its C interface, on the same corpora in the
// same run (CPU time of the feeding thread): 64 MiB each, in 64 KiB writes, into a 160x50 terminal with 10,000 lines of
// scrollback. Reports both rates, their ratio, and how long the engine lock is held per 64 KiB
// write (median, 99th percentile, maximum).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <map>
#include <string>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/scanner/ScreenClearScanner.h"
#include "support/StreamCorpus.h"
#include "zaririrovi.h"

namespace {

constexpr std::uint16_t kCols = 160;
constexpr std::uint16_t kRows = 50;
constexpr std::uint64_t kScrollbackBytes = 10'000ull * kCols * 8;
constexpr std::size_t kCorpusSize = 64 << 20;
constexpr std::size_t kWriteSize = 64 << 10;
// A pane's scrollback (TermSession::TerminalSession::scrollbackBytes).
constexpr std::int64_t kPaneScrollbackBytes = 64ll << 20;

const std::string& corpus(ombry::corpus::Kind kind) {
    static std::map<ombry::corpus::Kind, std::string> cache;
    auto it = cache.find(kind);
    if (it == cache.end()) it = cache.emplace(kind, ombry::corpus::make(kind, kCorpusSize)).first;
    return it->second;
}

// The core terminal as the engine configures it, fed directly; replies are dropped.
class CoreAlone {
public:
    CoreAlone() {
        if (tesselt_terminal_new(nullptr, &terminal_, kCols, kRows) != 0) std::abort();
        auto drop = [](TesseltTerminal, void*, const std::uint8_t*, std::size_t) {};
        void (*write)(TesseltTerminal, void*, const std::uint8_t*, std::size_t) = drop;
        tesselt_terminal_set(terminal_, TESSELT_OPT_WRITE, reinterpret_cast<const void*>(write));
        const TesseltModeValue graphemes{2027, true};
        tesselt_terminal_set(terminal_, TESSELT_OPT_MODE_DEFAULT, &graphemes);
        tesselt_terminal_set(terminal_, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &kScrollbackBytes);
    }
    ~CoreAlone() { tesselt_terminal_free(terminal_); }
    CoreAlone(const CoreAlone&) = delete;
    CoreAlone& operator=(const CoreAlone&) = delete;

    void write(const std::uint8_t* bytes, std::size_t length) {
        tesselt_terminal_vt_write(terminal_, bytes, length);
    }

private:
    TesseltTerminal terminal_ = nullptr;
};

struct EngineTarget {
    TermEngine::TerminalEngine engine{kCols, kRows, static_cast<std::int64_t>(kScrollbackBytes)};
    std::vector<double> holdSeconds;

    EngineTarget() { engine.writeToPTY = [](TermEngine::TerminalEngine::Bytes) {}; }
    void write(const std::uint8_t* bytes, std::size_t length) {
        // The whole feed runs under the engine lock, so its (wall) duration is the hold time.
        const auto start = std::chrono::steady_clock::now();
        engine.feedOutput({bytes, length});
        holdSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
};

// CPU time of this thread: the machine is shared, and wall time would count other programs.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Target>
double secondsToWrite(Target& target, const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const double start = threadSeconds();
    for (std::size_t i = 0; i < bytes.size(); i += kWriteSize) {
        target.write(data + i, std::min(kWriteSize, bytes.size() - i));
    }
    return threadSeconds() - start;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

void BM_EngineFeed(benchmark::State& state, ombry::corpus::Kind kind) {
    const std::string& bytes = corpus(kind);
    CoreAlone core;
    EngineTarget engine;
    double coreSeconds = 0;
    double engineSeconds = 0;
    for (auto _ : state) {
        const double seconds = secondsToWrite(engine, bytes);
        state.SetIterationTime(seconds);
        engineSeconds += seconds;
        coreSeconds += secondsToWrite(core, bytes);
    }
    const double megabytes = static_cast<double>(bytes.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
    state.counters["engine_MBps"] = megabytes / engineSeconds;
    state.counters["core_MBps"] = megabytes / coreSeconds;
    state.counters["engine_share"] = coreSeconds / engineSeconds;
    state.counters["hold_median_us"] = percentile(engine.holdSeconds, 0.5) * 1e6;
    state.counters["hold_p99_us"] = percentile(engine.holdSeconds, 0.99) * 1e6;
    state.counters["hold_max_us"] = percentile(engine.holdSeconds, 1.0) * 1e6;
}

// The history's first fill against a later one: a fresh engine with a pane's scrollback (64 MiB)
// fed the same 64 MiB four times; each iteration reports the first feed's and the fourth's rate,
// their ratio, and the minor faults of each.
void BM_EngineFirstFill(benchmark::State& state, ombry::corpus::Kind kind) {
    const std::string& bytes = corpus(kind);
    constexpr int feeds = 4;
    const auto faults = [](int who) {
        rusage usage{};
        getrusage(who, &usage);
        return static_cast<double>(usage.ru_minflt);
    };
    const auto clockSeconds = [](clockid_t clock) {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    // The feeding thread's CPU is the figure timed; the wall time and the whole process's CPU
    // say whether memory made resident on another thread only moved the cost there.
    struct Fill {
        double seconds = 0, wall = 0, processCpu = 0, faults = 0, processFaults = 0;
    };
    Fill first, fourth;
    for (auto _ : state) {
        TermEngine::TerminalEngine engine{kCols, kRows, kPaneScrollbackBytes};
        engine.writeToPTY = [](TermEngine::TerminalEngine::Bytes) {};
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        for (int feed = 0; feed < feeds; ++feed) {
            const double faultsBefore = faults(RUSAGE_THREAD);
            const double processFaultsBefore = faults(RUSAGE_SELF);
            const double wallBefore = clockSeconds(CLOCK_MONOTONIC);
            const double processBefore = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const double start = threadSeconds();
            for (std::size_t i = 0; i < bytes.size(); i += kWriteSize)
                engine.feedOutput({data + i, std::min(kWriteSize, bytes.size() - i)});
            const double seconds = threadSeconds() - start;
            if (feed != 0 && feed != feeds - 1) continue;
            Fill& fill = feed == 0 ? first : fourth;
            fill.seconds += seconds;
            fill.wall += clockSeconds(CLOCK_MONOTONIC) - wallBefore;
            fill.processCpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
            fill.faults += faults(RUSAGE_THREAD) - faultsBefore;
            fill.processFaults += faults(RUSAGE_SELF) - processFaultsBefore;
            if (feed == 0) state.SetIterationTime(seconds);
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(bytes.size()) * iterations / 1e6;
    state.counters["first_MBps"] = megabytes / first.seconds;
    state.counters["fourth_MBps"] = megabytes / fourth.seconds;
    state.counters["first_over_fourth"] = fourth.seconds / first.seconds;
    state.counters["wall_first_over_fourth"] = fourth.wall / first.wall;
    state.counters["first_process_cpu_s"] = first.processCpu / iterations;
    state.counters["fourth_process_cpu_s"] = fourth.processCpu / iterations;
    state.counters["first_faults"] = first.faults / iterations;
    state.counters["fourth_faults"] = fourth.faults / iterations;
    state.counters["first_process_faults"] = first.processFaults / iterations;
}

// The screen-clear scanner alone over the same corpora.
void BM_ScreenClearScan(benchmark::State& state, ombry::corpus::Kind kind) {
    const std::string& bytes = corpus(kind);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    TermEngine::ScreenClearScanner scanner;
    for (auto _ : state) {
        for (std::size_t i = 0; i < bytes.size(); i += kWriteSize) {
            benchmark::DoNotOptimize(scanner.scan(data + i, std::min(kWriteSize, bytes.size() - i)));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
}

int registerEngineBenchmarks() {
    for (auto kind : ombry::corpus::allKinds) {
        const std::string name = "BM_EngineFeed/" + std::string(ombry::corpus::kindName(kind));
        benchmark::RegisterBenchmark(name.c_str(), BM_EngineFeed, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_EngineFirstFill/" + std::string(ombry::corpus::kindName(kind))).c_str(),
                                     BM_EngineFirstFill, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_ScreenClearScan/" + std::string(ombry::corpus::kindName(kind))).c_str(),
                                     BM_ScreenClearScan, kind)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int registered = registerEngineBenchmarks();

}  // namespace
