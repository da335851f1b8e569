/*
 * Times one set of generated commands on two paths, the history store with its timeline and bare
 * SQLite. The benchmarks pass state on through function-local statics, so they depend on running
 * in the order they are registered. Recording fills the store, the reload reads it and leaves the
 * entries in loaded(), and the filter rebuild and both canvas queries work on those entries. On
 * the other path the plain insert creates the table that the plain scan reads.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryStore.h"
#include "OmbryLibrary/timeline/Timeline.h"
#include "OmbryLibrary/timeline/TimelineState.h"
#include "bench/BenchFolder.h"

// The command timeline on a million recorded commands: recording them through the history store
// beside plain SQLite inserts of the same rows in one transaction; the reload (the newest
// 100,000 read and the lanes built) and a rebuild on a filter change beside a plain SQLite scan
// of all rows with the same filter as a WHERE; and the canvas's range and hit queries.
namespace {

constexpr std::size_t millionCommands = 1'000'000;
// The oldest command's start. The others follow two seconds apart, so the last one starts at
// 701,999,998.
constexpr double firstStart = 700'000'000.0;

// Made on the first call and shared, so both databases lie in the same folder.
BenchFolder& folder() {
    static BenchFolder shared("timeline");
    return shared;
}

OmbryLibrary::HistoryCipher benchCipher() {
    return {OmbryCrypto::SymmetricKey(std::vector<std::uint8_t>(32, 0x5a))};
}

// Built once, on the first call. Both recording benchmarks call it before their loops, so the
// building is not timed and both write identical rows.
const std::vector<OmbryLibrary::HistoryEntry>& commands() {
    static const auto made = [] {
        std::vector<OmbryLibrary::HistoryEntry> entries;
        entries.reserve(millionCommands);
        for (std::size_t index = 0; index < millionCommands; ++index) {
            OmbryLibrary::HistoryEntry entry;
            // The divisors share no factors, so the fields vary independently. Index 21 gives
            // TARGET=21, project8, a start 42 seconds after the first, duration 4, exit code 2,
            // session-1 and host build1.
            entry.command = "make -j8 test TARGET=" + std::to_string(index % 977);
            entry.cwd = "/home/me/src/project" + std::to_string(index % 13);
            entry.startedAt = firstStart + static_cast<double>(index) * 2;
            entry.duration = static_cast<double>(index % 17);
            entry.exitCode = index % 7 == 0 ? 2 : 0;
            entry.session = "session-" + std::to_string(index % 5);
            if (index % 3 == 0) entry.host = "build" + std::to_string(index % 4);
            entries.push_back(std::move(entry));
        }
        return entries;
    }();
    return made;
}

// Matches the indexes divisible by 7 and 3 that leave 3 when divided by 4: 63, 147 and so on, one
// in 84. That is 11,905 of the million rows.
OmbryLibrary::HistoryFilter changedFilter() {
    OmbryLibrary::HistoryFilter filter;
    filter.status = OmbryLibrary::HistoryFilter::Status::failed;
    filter.host = "build3";
    return filter;
}

// Null until the recording benchmark fills it. The store then stays open for the reload.
std::unique_ptr<OmbryLibrary::HistoryStore>& store() {
    static std::unique_ptr<OmbryLibrary::HistoryStore> made;
    return made;
}

// Runs one or more statements separated by semicolons. A failure ends the process, so no time is
// reported for work that was not done.
void exec(sqlite3* handle, const char* sql) {
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

sqlite3* plainDatabase() {
    static sqlite3* handle = [] {
        sqlite3* opened = nullptr;
        if (sqlite3_open((folder().path / "plain.sqlite").c_str(), &opened) != SQLITE_OK)
            std::abort();
        // With WAL and FULL, SQLite syncs the log at each commit, so the plain insert's time
        // includes a durable write.
        exec(opened, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        return opened;
    }();
    return handle;
}

void BM_TimelineRecordThroughStore(benchmark::State& state) {
    const auto& rows = commands();
    for (auto _ : state) {
        // Opening the store is timed together with the append.
        store() = std::make_unique<OmbryLibrary::HistoryStore>(folder().path / "history.sqlite",
                                                               benchCipher(), nullptr);
        benchmark::DoNotOptimize(store()->append(rows));
    }
}
// One iteration, because a second would append the same million rows to the same file.
BENCHMARK(BM_TimelineRecordThroughStore)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimelinePlainInsert(benchmark::State& state) {
    const auto& rows = commands();
    sqlite3* handle = plainDatabase();
    for (auto _ : state) {
        // CREATE TABLE fails if the table exists, and exec would then abort, so this benchmark can
        // run only once per database.
        exec(handle,
             "CREATE TABLE commands(command TEXT, cwd TEXT, started REAL, duration REAL, "
             "exit_code INTEGER, session TEXT, host TEXT); BEGIN;");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO commands VALUES(?,?,?,?,?,?,?)", -1, &insert,
                           nullptr);
        for (const auto& row : rows) {
            // SQLITE_STATIC makes SQLite keep the pointer without copying. That holds here because
            // the strings belong to commands(), which outlives the statement and is not changed.
            sqlite3_bind_text(insert, 1, row.command.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, row.cwd->c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, row.startedAt);
            sqlite3_bind_double(insert, 4, *row.duration);
            sqlite3_bind_int(insert, 5, *row.exitCode);
            sqlite3_bind_text(insert, 6, row.session->c_str(), -1, SQLITE_STATIC);
            // The host is the only optional field that commands() leaves unset on some rows.
            // Bindings survive sqlite3_reset, so without the explicit null such a row would take
            // the host of an earlier one.
            if (row.host)
                sqlite3_bind_text(insert, 7, row.host->c_str(), -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(insert, 7);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(handle, "COMMIT;");
    }
}
BENCHMARK(BM_TimelinePlainInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<OmbryLibrary::HistoryEntry>& loaded() {
    static std::vector<OmbryLibrary::HistoryEntry> entries;
    return entries;
}

void BM_TimelineReload(benchmark::State& state) {
    // The store must have been filled by the recording benchmark.
    if (!store()) std::abort();
    for (auto _ : state) {
        // Kept beyond the loop, as the later timeline benchmarks read these entries.
        loaded() = store()->recent(OmbryLibrary::TimelineState::reloadLimit);
        const OmbryLibrary::Timeline timeline(loaded(), {}, "here");
        benchmark::DoNotOptimize(timeline.items().size());
    }
}
BENCHMARK(BM_TimelineReload)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimelineFilterRebuild(benchmark::State& state) {
    const auto filter = changedFilter();
    for (auto _ : state) {
        // The entries are already in memory, so this times the build alone, without the store's
        // read.
        const OmbryLibrary::Timeline timeline(loaded(), filter, "here");
        benchmark::DoNotOptimize(timeline.items().size());
    }
}
BENCHMARK(BM_TimelineFilterRebuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimelinePlainScan(benchmark::State& state) {
    sqlite3* handle = plainDatabase();
    for (auto _ : state) {
        sqlite3_stmt* query = nullptr;
        // The table has no index, so SQLite reads every row and sorts the matches by start.
        sqlite3_prepare_v2(handle,
                           "SELECT command, cwd, started, duration, exit_code, session, host FROM "
                           "commands WHERE exit_code != 0 AND host = 'build3' ORDER BY started",
                           -1, &query, nullptr);
        std::vector<std::string> rows;
        // The text pointer is valid only until the next step, so each command is copied into a
        // string.
        while (sqlite3_step(query) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        sqlite3_finalize(query);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_TimelinePlainScan)->Iterations(1)->Unit(benchmark::kMillisecond);

// Built on the first call from what loaded() holds then, so the reload must come first. A later
// reload would not rebuild it.
const OmbryLibrary::Timeline& queriedTimeline() {
    static const OmbryLibrary::Timeline timeline(loaded(), {}, "here");
    return timeline;
}

// A window of 700 points at one second per point, moved across the loaded history.
void BM_TimelineVisibleItems(benchmark::State& state) {
    const auto& timeline = queriedTimeline();
    const auto span = *timeline.span();
    double start = span.lower;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.visibleItems({start, start + 700}).size());
        // The window moves on 97 seconds at a time and returns to the start once its end has
        // passed the last command. With starts two seconds apart, 700 seconds cover about 350 of
        // them.
        start = start + 700 > span.upper ? span.lower : start + 97;
    }
}
BENCHMARK(BM_TimelineVisibleItems)->Unit(benchmark::kMicrosecond);

void BM_TimelineItemAt(benchmark::State& state) {
    const auto& timeline = queriedTimeline();
    const auto span = *timeline.span();
    double at = span.lower;
    std::size_t lane = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.item(at, lane, 4.0));
        // The next time is checked before it is used, so no query lies past the span. The lane
        // changes at each step too, which spreads the queries over all lanes.
        at = at + 13 > span.upper ? span.lower : at + 13;
        lane = (lane + 1) % timeline.lanes().size();
    }
}
BENCHMARK(BM_TimelineItemAt)->Unit(benchmark::kMicrosecond);

}  // namespace
