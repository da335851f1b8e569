// Whole-terminal snapshots: writing one, and restoring a terminal from it, beside the alternative
// a host would otherwise use: replaying the terminal's content as VT output into a new terminal.
// The workload is a 120 x 40 terminal with 100,000 rows of styled scrollback, built from program
// output (SGR colours and attributes, text, line ends); the VT rendition is the formatter's VT
// export of that terminal, scrollback included. Throughput counts the bytes of the snapshot, or
// of the VT export, that a pass handles.
//
// BM_RestoreBesideReplay times both in one run, apart from Google Benchmark's loop: the first
// restore and the first replay of the process (each on memory no earlier terminal gave back,
// which is where page memory costs most), then the median of repeated runs, each building a
// new terminal and freeing it after its timing. It also reports the eager part of the restore
// (everything up to the active-end record: the terminal is usable from then on) and the restore
// with the scrollback compressed as it is linked.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "c-api/HostAllocator.h"
#include "c-api/TerminalHandle.h"
#include "snapshot/SnapshotParser.h"
#include "zaririrovi.h"

namespace {

constexpr uint16_t columns = 120;
constexpr uint16_t rows = 40;
constexpr int historyRows = 100'000;
constexpr uint64_t scrollbackBytes = uint64_t{4} << 30;

// The program output the workload terminal is built from.
const std::string& programOutput() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; i < historyRows + rows; ++i) {
            out += "\x1b[0;3" + std::to_string(i % 8);
            if (i % 3 == 0) out += ";1";
            if (i % 5 == 0) out += ";4";
            out += "m" + std::to_string(i) + " \x1b[38;5;" + std::to_string(i % 256) +
                   "mcompiling module " + std::to_string(i * 7 % 1000) +
                   "\x1b[0m ... ok (" + std::to_string(i % 97) + " ms)\r\n";
        }
        return out;
    }();
    return text;
}

TesseltTerminal replay(const std::string& vt);

// The workload terminal, kept for the whole process: page memory it took is never given back
// for a later terminal to reuse.
TesseltTerminal workload() {
    static const TesseltTerminal t = replay(programOutput());
    return t;
}

// The whole screen, scrollback included, as the formatter's VT export.
const std::string& vtRendition() {
    static const std::string text = [] {
        TesseltTerminal t = workload();
        uint64_t total = 0;
        tesselt_terminal_get(t, TESSELT_DATA_TOTAL_ROWS, &total);
        TesseltSelection all{};
        TesseltPoint first{}, last{};
        first.tag = last.tag = TESSELT_POINT_SCREEN;
        last.value.coordinate.x = columns - 1;
        last.value.coordinate.y = static_cast<uint32_t>(total - 1);
        tesselt_terminal_grid_ref(t, first, &all.start);
        tesselt_terminal_grid_ref(t, last, &all.end);
        TesseltFormatter formatter = nullptr;
        tesselt_formatter_new(nullptr, &formatter, t);
        const uint32_t kind = TESSELT_FORMAT_VT;
        tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_FORMAT, &kind);
        tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &all);
        uint8_t* bytes = nullptr;
        size_t length = 0;
        std::string out;
        if (tesselt_formatter_format_alloc(formatter, nullptr, &bytes, &length) == TESSELT_SUCCESS) {
            out.assign(reinterpret_cast<const char*>(bytes), length);
            tesselt_free(nullptr, bytes, length);
        }
        tesselt_formatter_free(formatter);
        return out;
    }();
    return text;
}

TesseltTerminal replay(const std::string& vt) {
    TesseltTerminal t = nullptr;
    tesselt_terminal_new(nullptr, &t, columns, rows);
    tesselt_terminal_set(t, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollbackBytes);
    tesselt_terminal_vt_write(t, reinterpret_cast<const uint8_t*>(vt.data()), vt.size());
    return t;
}

bool collect(void* userdata, const uint8_t* bytes, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    out->insert(out->end(), bytes, bytes + length);
    return true;
}

const std::vector<uint8_t>& snapshot() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        tesselt_terminal_write_snapshot(workload(), collect, &out);
        return out;
    }();
    return bytes;
}

void BM_SnapshotWrite(benchmark::State& state) {
    TesseltTerminal t = workload();
    std::vector<uint8_t> out;
    out.reserve(snapshot().size());
    for (auto _ : state) {
        out.clear();
        if (tesselt_terminal_write_snapshot(t, collect, &out) != TESSELT_SUCCESS) {
            state.SkipWithError("write failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    state.counters["snapshot_MB"] = static_cast<double>(out.size()) / 1e6;
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

void BM_VtReplay(benchmark::State& state) {
    const std::string& vt = vtRendition();
    if (vt.empty()) state.SkipWithError("no VT export");
    for (auto _ : state) {
        TesseltTerminal t = replay(vt);
        benchmark::DoNotOptimize(t);
        tesselt_terminal_free(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vt.size()));
    state.counters["vt_MB"] = static_cast<double>(vt.size()) / 1e6;
}
BENCHMARK(BM_VtReplay)->Unit(benchmark::kMillisecond);

// A terminal restored from bytes; null when the restore failed.
TesseltTerminal restore(const std::vector<uint8_t>& bytes, bool compress) {
    TesseltSnapshotReader reader = nullptr;
    tesselt_snapshot_reader_new(nullptr, &reader, bytes.data(), bytes.size());
    tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &compress);
    TesseltTerminal t = nullptr;
    if (tesselt_snapshot_reader_restore(reader, &t) != TESSELT_SUCCESS) t = nullptr;
    tesselt_snapshot_reader_free(reader);
    return t;
}

// Arg 1: the restored scrollback is compressed as it is linked.
void BM_SnapshotRestore(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = snapshot();
    const bool compress = state.range(0) != 0;
    for (auto _ : state) {
        TesseltTerminal t = restore(bytes, compress);
        if (t == nullptr) state.SkipWithError("restore failed");
        tesselt_terminal_free(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SnapshotRestore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times make(); the terminal it returns is freed after the timing.
template <typename Make>
double timed(Make make, bool& failed) {
    const Clock::time_point start = Clock::now();
    TesseltTerminal t = make();
    const double ms = millisecondsSince(start);
    failed |= t == nullptr;
    tesselt_terminal_free(t);
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The eager part alone, through the reader's parser: the terminal record, the screens with
// their active pages and the active-end record.
double eagerPart(const std::vector<uint8_t>& bytes, bool& failed) {
    TesseltTerminalObject* handle = nullptr;
    zaririrovi::createHostObject(nullptr, &handle);
    zaririrovi::SnapshotInput input(
        {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()});
    zaririrovi::OwnedBytes pending(handle->allocator);
    zaririrovi::RestoreSummary summary;
    zaririrovi::DeferredRestore deferred;
    const Clock::time_point start = Clock::now();
    const zaririrovi::Status parsed = zaririrovi::SnapshotParser::parse(
        input, handle->allocator, handle->terminal, {}, pending, summary, deferred);
    const double ms = millisecondsSince(start);
    failed |= !parsed;
    zaririrovi::destroyHostObject(handle);
    return ms;
}

void BM_RestoreBesideReplay(benchmark::State& state) {
    constexpr int repeats = 5;
    const std::vector<uint8_t>& bytes = snapshot();
    const std::string& vt = vtRendition();
    bool failed = vt.empty();
    for (auto _ : state) {
        // The first of each, both kept until both ran, so that neither takes memory the other
        // gave back.
        Clock::time_point start = Clock::now();
        TesseltTerminal restored = restore(bytes, false);
        const double restoreFirst = millisecondsSince(start);
        start = Clock::now();
        TesseltTerminal replayed = replay(vt);
        const double replayFirst = millisecondsSince(start);
        failed |= restored == nullptr;
        tesselt_terminal_free(restored);
        tesselt_terminal_free(replayed);

        std::vector<double> restores, replays, eager, compressed;
        for (int i = 0; i < repeats; ++i) {
            restores.push_back(timed([&] { return restore(bytes, false); }, failed));
            replays.push_back(timed([&] { return replay(vt); }, failed));
            eager.push_back(eagerPart(bytes, failed));
            compressed.push_back(timed([&] { return restore(bytes, true); }, failed));
        }
        state.counters["restore_first_ms"] = restoreFirst;
        state.counters["replay_first_ms"] = replayFirst;
        state.counters["ratio_first"] = replayFirst / restoreFirst;
        state.counters["restore_ms"] = median(restores);
        state.counters["replay_ms"] = median(replays);
        state.counters["ratio"] = median(replays) / median(restores);
        state.counters["eager_ms"] = median(eager);
        state.counters["compressed_ms"] = median(compressed);
    }
    if (failed) state.SkipWithError("restore or replay failed");
}
// Its first runs are the process's first restore and replay when it runs alone
// (--benchmark_filter=RestoreBesideReplay).
BENCHMARK(BM_RestoreBesideReplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
