#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/history/HistoryStore.h"
#include "bench/BenchFolder.h"

// The history database on a million commands: recording through the store's transaction path
// beside SQLite's own full-text table inserting the same lines; reading the newest entries;
// a substring search over the loaded entries beside grep -F -c and an FTS5 MATCH; and record()
// through the feed beside the sqlite3 program committing one row at a time. Each runs once.
// The million-row store and its full-text twin are made once per process, by the benchmark
// that measures making them or, run without it, by the first that needs them; the entries the
// whole read loaded are searched in memory next.
namespace {

namespace fs = std::filesystem;

constexpr std::size_t millionCommands = 1'000'000;
// Each one waits for its own synchronous commit: 2,000 give a p99 of 20 samples.
constexpr std::size_t feedCommands = 2'000;
constexpr const char* needle = "feature/bench-77";

BenchFolder& folder() {
    static BenchFolder shared("history");
    return shared;
}

OmbryLibrary::HistoryCipher benchCipher() {
    return {OmbryCrypto::SymmetricKey(std::vector<std::uint8_t>(32, 0x5a))};
}

// About 90 bytes of JSON each once sealed fields are added.
const std::vector<OmbryLibrary::HistoryEntry>& commands() {
    static const auto made = [] {
        std::vector<OmbryLibrary::HistoryEntry> entries;
        entries.reserve(millionCommands);
        for (std::size_t index = 0; index < millionCommands; ++index) {
            OmbryLibrary::HistoryEntry entry;
            entry.command =
                "git checkout feature/bench-" + std::to_string(index % 1000) + " && make -j8 test";
            entry.startedAt = 700'000'000.0 + static_cast<double>(index);
            entry.exitCode = 0;
            entries.push_back(std::move(entry));
        }
        return entries;
    }();
    return made;
}

// The store with the million commands: the one the append benchmark filled, else filled here.
std::unique_ptr<OmbryLibrary::HistoryStore>& filledSlot() {
    static std::unique_ptr<OmbryLibrary::HistoryStore> store;
    return store;
}

OmbryLibrary::HistoryStore& filledStore() {
    auto& store = filledSlot();
    if (!store) {
        store = std::make_unique<OmbryLibrary::HistoryStore>(folder().path / "filled.sqlite",
                                                             benchCipher(), nullptr);
        store->append(commands());
    }
    return *store;
}

// Every entry of the filled store as read by the reading benchmark's whole read, for the
// in-memory search; taking them leaves the slot empty.
std::vector<OmbryLibrary::HistoryEntry>& loadedSlot() {
    static std::vector<OmbryLibrary::HistoryEntry> entries;
    return entries;
}

std::vector<OmbryLibrary::HistoryEntry> takeLoadedEntries() {
    auto entries = std::move(loadedSlot());
    loadedSlot().clear();
    if (entries.empty()) entries = filledStore().recent(std::nullopt);
    return entries;
}

// The FTS5 table of the million lines: the insert benchmark's first file, else filled here.
fs::path ftsFile() {
    return folder().path / "fts-0.sqlite";
}

void exec(sqlite3* handle, const char* sql) {
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

sqlite3* openFts(const fs::path& file) {
    sqlite3* handle = nullptr;
    if (sqlite3_open(file.c_str(), &handle) != SQLITE_OK) std::abort();
    exec(handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;");
    return handle;
}

}  // namespace

static void BM_HistoryStoreAppendMillion(benchmark::State& state) {
    const auto& entries = commands();
    static int run = 0;  // a new file on every run, repetitions too
    for (auto _ : state) {
        auto store = std::make_unique<OmbryLibrary::HistoryStore>(
            folder().path / ("append-" + std::to_string(run++) + ".sqlite"), benchCipher(),
            nullptr);
        benchmark::DoNotOptimize(store->append(entries));
        // The first store filled stays open for the reading benchmarks.
        state.PauseTiming();
        if (!filledSlot()) filledSlot() = std::move(store);
        store.reset();
        state.ResumeTiming();
    }
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(millionCommands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HistoryStoreAppendMillion)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The million lines in a new FTS5 table, in one transaction.
void fillFts(const fs::path& file) {
    auto* handle = openFts(file);
    exec(handle, "CREATE VIRTUAL TABLE lines USING fts5(command); BEGIN;");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "INSERT INTO lines(command) VALUES (?)", -1, &insert, nullptr);
    for (const auto& entry : commands()) {
        sqlite3_bind_text(insert, 1, entry.command.data(), static_cast<int>(entry.command.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(handle, "COMMIT;");
    sqlite3_close(handle);
}

static void BM_SQLiteFTS5InsertMillion(benchmark::State& state) {
    commands();
    static int run = 0;  // a new file on every run, repetitions too
    for (auto _ : state) fillFts(folder().path / ("fts-" + std::to_string(run++) + ".sqlite"));
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(millionCommands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SQLiteFTS5InsertMillion)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_HistoryStoreRecent(benchmark::State& state) {
    auto& store = filledStore();
    const bool readsAll = state.range(0) >= static_cast<std::int64_t>(millionCommands);
    for (auto _ : state) {
        auto entries = store.recent(state.range(0));
        benchmark::DoNotOptimize(entries.size());
        if (readsAll) {
            state.PauseTiming();
            loadedSlot() = std::move(entries);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_HistoryStoreRecent)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A substring count over the loaded entries (what a history filter does in memory).
static void BM_HistorySubstringOverLoadedEntries(benchmark::State& state) {
    const auto entries = takeLoadedEntries();
    for (auto _ : state) {
        const auto count = std::count_if(entries.begin(), entries.end(),
                                         [](const OmbryLibrary::HistoryEntry& entry) {
                                             return entry.command.find(needle) != std::string::npos;
                                         });
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_HistorySubstringOverLoadedEntries)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_GrepFixedCountOverLines(benchmark::State& state) {
    const auto file = folder().path / "lines.txt";
    {
        std::ofstream out(file);
        for (const auto& entry : commands()) out << entry.command << '\n';
    }
    const auto command =
        std::string("grep -F -c '") + needle + "' " + file.string() + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_GrepFixedCountOverLines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SQLiteFTS5Match(benchmark::State& state) {
    if (!fs::exists(ftsFile())) fillFts(ftsFile());
    auto* handle = openFts(ftsFile());
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(handle, "SELECT count(*) FROM lines WHERE lines MATCH ?", -1, &query,
                       nullptr);
    const std::string phrase = std::string("\"") + needle + "\"";
    for (auto _ : state) {
        sqlite3_bind_text(query, 1, phrase.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(query) != SQLITE_ROW) std::abort();
        benchmark::DoNotOptimize(sqlite3_column_int64(query, 0));
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    sqlite3_close(handle);
}
BENCHMARK(BM_SQLiteFTS5Match)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// record() through the feed: the caller's cost, and the time until the command is stored.
static void BM_HistoryFeedRecordP99(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        OmbryLibrary::HistoryFeed::Dependencies dependencies;
        dependencies.storeURL = folder().path / "feed/history.sqlite";
        dependencies.settings = [] { return OmbryLibrary::HistoryFeedSettings{}; };
        dependencies.fixtureKey.emplace(std::vector<std::uint8_t>(32, 0x5a));
        dependencies.now = [] { return 700'000'000.0; };
        dependencies.isSecret = OmbryLibrary::HistoryFeed::defaultSecretTest();
        dependencies.host = "bench";
        auto feed = OmbryLibrary::HistoryFeed::make(std::move(dependencies));
        if (!feed->waitForStorage(std::chrono::seconds(60)) || !feed->isStoreOpen()) std::abort();
        std::vector<double> caller;
        std::vector<double> stored;
        for (std::size_t index = 0; index < feedCommands; ++index) {
            OmbryLibrary::FinishedCommand command{
                "make -j8 test TARGET=" + std::to_string(index), "/tmp",
                699'999'000.0 + static_cast<double>(index), std::nullopt, 0};
            const auto start = Clock::now();
            feed->record(std::move(command), "S", std::nullopt);
            const auto queued = Clock::now();
            feed->waitForPendingRecords();
            const auto done = Clock::now();
            caller.push_back(std::chrono::duration<double, std::micro>(queued - start).count());
            stored.push_back(std::chrono::duration<double, std::micro>(done - start).count());
        }
        std::sort(caller.begin(), caller.end());
        std::sort(stored.begin(), stored.end());
        state.counters["caller_p99_us"] = caller[caller.size() * 99 / 100];
        state.counters["stored_p50_us"] = stored[stored.size() / 2];
        state.counters["stored_p99_us"] = stored[stored.size() * 99 / 100];
    }
}
BENCHMARK(BM_HistoryFeedRecordP99)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The sqlite3 program with the same settings, one committed row per statement.
static void BM_SQLite3ProgramRowPerCommit(benchmark::State& state) {
    const auto script = folder().path / "rows.sql";
    {
        std::ofstream out(script);
        out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nPRAGMA secure_delete=ON;\n"
               "PRAGMA busy_timeout=2000;\nCREATE TABLE rows(started_at REAL NOT NULL, payload "
               "BLOB NOT NULL);\n";
        for (std::size_t index = 0; index < feedCommands; ++index) {
            out << "INSERT INTO rows VALUES (" << index << ", randomblob(150));\n";
        }
    }
    const auto command = "sqlite3 " + (folder().path / "program.sqlite").string() + " < " +
                         script.string() + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.counters["per_row_s"] =
        benchmark::Counter(static_cast<double>(feedCommands),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SQLite3ProgramRowPerCommit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
