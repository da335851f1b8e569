// The history benchmark: a large sample history written into a real history store on a private
// temporary folder, timing batch inserts, the recording path, the secret test, loading and
// building the ranker.
#include <fmt/format.h>
#include <sys/stat.h>

#include <chrono>

#include "OmbryLibrary/history/HistoryStore.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "app/bench/BenchMode.h"
#include "app/bench/BenchWorkFolder.h"
#include "app/bench/LatencySummary.h"
#include "app/bench/SampleHistory.h"
#include "privacy/redaction/Redactor.h"

namespace Ombry {
namespace {

// Writes one generated history into a store twice over, first in batches and then entry by entry,
// and reads it back to build a ranker. Each stage is timed by itself and prints its own line. The
// stages share one store and run in a fixed order, because the later ones work on the rows that
// the earlier ones wrote. The database lives in a temporary folder that outlasts the store.
constexpr std::size_t batchSize = 1000;
constexpr std::size_t recordedEntries = 2000;
constexpr std::size_t secretTestedEntries = 5000;

double unixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool isSecret(std::string_view command) { return TermPrivacy::Redactor::containsSecrets(command); }

void measure(const std::vector<OmbryLibrary::HistoryEntry>& history,
             const std::filesystem::path& database) {
    // The store is handed the same secret test that is timed alone further down, so the two
    // figures can be set against each other.
    OmbryLibrary::HistoryStore store(database, std::nullopt, &isSecret);
    const std::size_t n = history.size();

    double start = BenchMode::now();
    for (std::size_t offset = 0; offset < n; offset += batchSize) {
        // The end is clamped to the history: 2,500 entries go in as batches of 1,000, 1,000 and
        // 500.
        const auto end = history.begin() + static_cast<std::ptrdiff_t>(std::min(n, offset + batchSize));
        store.append(std::vector(history.begin() + static_cast<std::ptrdiff_t>(offset), end));
    }
    const double inserted = BenchMode::now() - start;
    BenchMode::printLine(
        fmt::format("insert (batches of 1000, secret check included): {} entries in {:.2f} s ({:.0f}/s)",
                    n, inserted, inserted > 0 ? static_cast<double>(n) / inserted : 0.0));

    std::vector<double> times;
    // Takes the newest end of the history: with 200,000 entries it starts at index 198,000. The
    // inner min keeps the unsigned subtraction from wrapping when there are fewer than 2,000
    // entries, and then all of them are recorded.
    for (std::size_t i = n - std::min(n, recordedEntries); i < n; ++i) {
        start = BenchMode::now();
        store.record(history[i]);
        times.push_back(BenchMode::now() - start);
    }
    // The timed calls only enqueue, so the queue must drain before the failure is read; otherwise
    // a late write error would go unnoticed and the load below could miss rows.
    store.waitForPendingWrites();
    if (const auto failure = store.writeFailure()) throw std::runtime_error(*failure);
    BenchMode::printLine("record() on the caller's thread (secret check + enqueue): " +
                         LatencySummary::percentiles(times));

    times.clear();
    for (std::size_t i = 0; i < std::min(n, secretTestedEntries); ++i) {
        start = BenchMode::now();
        // Storing into a volatile keeps the compiler from discarding the result, and with it the
        // work being timed.
        [[maybe_unused]] volatile bool secret = isSecret(history[i].command);
        times.push_back(BenchMode::now() - start);
    }
    BenchMode::printLine("secret check alone: " + LatencySummary::percentiles(times));

    start = BenchMode::now();
    const auto rows = store.recent(std::nullopt);
    const double loaded = BenchMode::now() - start;
    start = BenchMode::now();
    OmbryLibrary::PredictionRanker ranker(rows);
    const double built = BenchMode::now() - start;
    struct stat status {};
    // A failed stat shows as 0.0 MiB and does not end the benchmark.
    const double size = ::stat(database.c_str(), &status) == 0
                            ? BenchMode::mebibytes(static_cast<double>(status.st_size))
                            : 0.0;
    BenchMode::printLine(fmt::format(
        "load all {} rows: {:.0f} ms · build ranker ({} distinct): {:.0f} ms · file {:.1f} MiB",
        rows.size(), loaded * 1000, ranker.commandCount(), built * 1000, size));
}

}  // namespace

void BenchMode::runHistory(const Arguments& arguments) {
    const auto entries = countOption("--entries", arguments, 200'000);
    if (!entries) return;
    const auto distinct = countOption("--distinct", arguments, 50'000);
    if (!distinct) return;
    const auto history = SampleHistory::history(*entries, *distinct, 42, unixNow());
    try {
        const BenchWorkFolder folder("ombry-bench-history-");
        // The inner handler reports a failed measurement while the folder still exists; the outer
        // one is for a folder that could not be made. The store is local to the measurement, so it
        // is closed before the folder is removed.
        try {
            measure(history, folder.path() / "history.sqlite");
        } catch (const std::exception& error) {
            writeFailure(error.what());  // the folder still goes
        }
    } catch (const std::exception& error) {
        writeFailure(error.what());
    }
}

}  // namespace Ombry
