// Whole-terminal snapshots: writing one, and restoring a terminal from it, beside the alternative
// a host would otherwise use: replaying the terminal's content as VT output into a new terminal.
// The workload is a 120 x 40 terminal with 100,000 rows of styled scrollback; the VT rendition is
// the output that built it (SGR colours and attributes, text, line ends). Throughput counts the
// bytes of the snapshot, or of the VT rendition, that a pass handles.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zaririrovi.h"

namespace {

constexpr uint16_t columns = 120;
constexpr uint16_t rows = 40;
constexpr int historyRows = 100'000;
constexpr uint64_t scrollbackBytes = uint64_t{4} << 30;

const std::string& vtRendition() {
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
        TesseltTerminal t = replay(vtRendition());
        std::vector<uint8_t> out;
        tesselt_terminal_write_snapshot(t, collect, &out);
        tesselt_terminal_free(t);
        return out;
    }();
    return bytes;
}

void BM_SnapshotWrite(benchmark::State& state) {
    TesseltTerminal t = replay(vtRendition());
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
    tesselt_terminal_free(t);
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

void BM_VtReplay(benchmark::State& state) {
    const std::string& vt = vtRendition();
    for (auto _ : state) {
        TesseltTerminal t = replay(vt);
        benchmark::DoNotOptimize(t);
        tesselt_terminal_free(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vt.size()));
    state.counters["vt_MB"] = static_cast<double>(vt.size()) / 1e6;
}
BENCHMARK(BM_VtReplay)->Unit(benchmark::kMillisecond);

// Arg 1: the restored scrollback is compressed as it is linked.
void BM_SnapshotRestore(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = snapshot();
    const bool compress = state.range(0) != 0;
    for (auto _ : state) {
        TesseltSnapshotReader reader = nullptr;
        tesselt_snapshot_reader_new(nullptr, &reader, bytes.data(), bytes.size());
        tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &compress);
        TesseltTerminal t = nullptr;
        if (tesselt_snapshot_reader_restore(reader, &t) != TESSELT_SUCCESS) {
            state.SkipWithError("restore failed");
        }
        tesselt_snapshot_reader_free(reader);
        tesselt_terminal_free(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SnapshotRestore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
