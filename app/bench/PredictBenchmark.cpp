// The prediction benchmark: a ranker built from the sample history in memory, single
// predictions for seeded prefixes timed against the budget, and warm completions from the
// bundled completion pack.
#include <fmt/format.h>

#include <chrono>

#include "OmbryLibrary/completion/SpecIndex.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "app/bench/BenchMode.h"
#include "app/bench/LatencySummary.h"
#include "app/bench/SampleHistory.h"
#include "app/bench/SplitMix64.h"

namespace Ombry {
namespace {

// Times lookups in two stages: predictions from a ranker over a generated history, then
// completions for a fixed list of lines. runPredict draws a history entry, cuts a prefix from its
// command, and asks for one prediction with that entry's folder and branch as context. Fixed seeds
// make the drawn commands and prefixes repeat from run to run, while timestamps follow the present
// time. The budget verdict is only printed. Without a completion index the second stage prints a
// notice and stops.
constexpr std::int64_t warmUpQueries = 200;
constexpr double budgetMilliseconds = 0.3;
constexpr int completionCalls = 5000;
constexpr const char* completionLines[] = {"git ",        "git co",   "git commit --am",
                                           "docker run --", "kubectl get ", "npm run ",
                                           "brew in",     "swift build -"};

double unixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The first `characters` characters of a UTF-8 text.
std::string_view leadingCharacters(std::string_view text, std::size_t characters) {
    // A character here is a lead byte with its continuation bytes (10xxxxxx), so none is cut in
    // half: two characters of "aé" are three bytes.
    std::size_t at = 0;
    for (std::size_t taken = 0; at < text.size() && taken < characters; ++taken) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    // Each byte that is not a continuation byte adds one.
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// Exactly 0.3 ms counts as exceeded.
std::string verdict(double milliseconds) { return milliseconds < budgetMilliseconds ? "OK" : "EXCEEDED"; }

void measureCompletions() {
    const auto index = OmbryLibrary::SpecIndex::shared();
    if (!index) {
        BenchMode::printLine(
            "spec completions: no FigSpecs.pack bundled (see tools/fig-specs/README.md)");
        return;
    }
    // An untimed pass over the lines, so that first-use costs stay out of the samples.
    for (const char* line : completionLines) (void)index->completions(line, 50);
    std::vector<double> times;
    times.reserve(completionCalls);
    // The eight lines take turns, 625 calls each.
    for (int call = 0; call < completionCalls; ++call) {
        const double start = BenchMode::now();
        (void)index->completions(completionLines[call % std::size(completionLines)], 50);
        times.push_back(BenchMode::now() - start);
    }
    BenchMode::printLine("spec completions (warm): " + LatencySummary::percentiles(times));
}

}  // namespace

void BenchMode::runPredict(const Arguments& arguments) {
    const auto entries = countOption("--entries", arguments, 200'000);
    if (!entries) return;
    const auto distinct = countOption("--distinct", arguments, 50'000);
    if (!distinct) return;
    // The first 200 queries warm up: at least one must be recorded.
    const auto queries = countOption("--queries", arguments, 20'000, warmUpQueries + 1);
    if (!queries) return;
    const auto history = SampleHistory::history(*entries, *distinct, 42, unixNow());

    double start = now();
    OmbryLibrary::PredictionRanker ranker(history);
    const double built = now() - start;
    printLine(fmt::format("ranker: {} distinct commands from {} entries, built in {:.0f} ms",
                          ranker.commandCount(), history.size(), built * 1000));

    SplitMix64 generator(7);
    const auto n = static_cast<std::uint64_t>(history.size());
    std::vector<double> wall, cpu, shortPrefixes;
    std::int64_t hits = 0;
    for (std::int64_t query = 0; query < *queries; ++query) {
        const auto& entry = history[generator.below(n)];
        const std::size_t length = characterCount(entry.command);
        // The prefix stays shorter than the command where it can: 4 characters allow lengths 1 to
        // 3, 11 or more allow 1 to 10, and below 3 the length is 1.
        const std::uint64_t span = length >= 3 ? std::min<std::size_t>(length - 1, 10) : 1;
        const std::size_t prefixLength = generator.below(span) + 1;
        const std::string prefix(leadingCharacters(entry.command, prefixLength));
        // The previous command is drawn at random from the whole history, not taken from the
        // entry's neighbour. The draws per query must keep their order, or the same seed yields
        // other queries.
        OmbryLibrary::PredictionContext context{entry.cwd, entry.repoRoot, entry.gitBranch,
                                                history[generator.below(n)].command, unixNow()};
        // The wall readings enclose the CPU readings, so wall time includes the cost of reading
        // the CPU clock.
        const double wallStart = now();
        const double cpuStart = threadCPUTime();
        const auto predictions = ranker.predictions(prefix, context, 1);
        const double cpuTime = threadCPUTime() - cpuStart;
        const double wallTime = now() - wallStart;
        if (query >= warmUpQueries) {
            wall.push_back(wallTime);
            cpu.push_back(cpuTime);
            if (prefixLength <= 2) shortPrefixes.push_back(wallTime);
        }
        // Hits include the warm-up queries, matching the rate below, which divides by the full
        // query count.
        if (!predictions.empty()) ++hits;
    }
    printLine("predict (1 result), wall: " + LatencySummary::percentiles(wall));
    printLine("predict (1 result), thread CPU: " + LatencySummary::percentiles(cpu));
    printLine("predict, 1–2 char prefixes (widest ranges): " +
              (shortPrefixes.empty() ? std::string("no samples")
                                     : LatencySummary::percentiles(shortPrefixes)));
    printLine(fmt::format("hit rate {:.1f} %", static_cast<double>(hits) /
                                                   static_cast<double>(*queries) * 100));
    const double wallP99 = LatencySummary::p99Milliseconds(wall);
    const double cpuP99 = LatencySummary::p99Milliseconds(cpu);
    printLine(fmt::format("budget p99 < 0.3 ms: wall {:.3f} ms {} · CPU {:.3f} ms {}", wallP99,
                          verdict(wallP99), cpuP99, verdict(cpuP99)));
    measureCompletions();
}

}  // namespace Ombry
