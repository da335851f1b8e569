// Predicts how a typed command line goes on, from the finished commands of the history: which
// earlier command lines begin with the typed bytes, best first by frequency with recency, place
// (folder, repository, branch), what usually follows the previous command and past failures.
// Invariants: commands, bytes and stats have one entry per id; ids maps every command (by its
// canonical composition) to its index; whenever the lock is free, sorted and global each hold
// every id once. Commands are never removed from a state: a rebuild builds a new one. A command
// with a destructive segment is proposed only once the typed prefix covers all of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/history/HistoryFeed.h"
#include "common/Locked.h"

namespace OmbryLibrary {

struct PredictionContext {
    std::optional<std::string> cwd;
    std::optional<std::string> repoRoot;
    std::optional<std::string> gitBranch;  // used only with repoRoot
    std::optional<std::string> previousCommand;
    double now = 0;  // seconds since 1970

    friend bool operator==(const PredictionContext&, const PredictionContext&) = default;
};

struct Prediction {
    std::string command;
    std::string suffix;  // what follows the typed prefix
    double score = 0;

    friend bool operator==(const Prediction&, const Prediction&) = default;
};

class PredictionRanker final : public HistoryRankerSink {
  public:
    // A range of matching commands at most this long is scored whole.
    static constexpr std::size_t wholeRangeLimit = 256;
    // Candidates taken from the global order for a longer range.
    static constexpr std::size_t globalCandidates = 64;
    // Single records between two re-rankings of the global order.
    static constexpr std::int64_t recordsPerGlobalSort = 1000;
    // Failed runs in a row after which a command is no longer proposed.
    static constexpr std::int16_t maximumTrailingFailures = 2;

    struct Use {
        std::int32_t count = 0;
        double last = 0;
    };
    struct Stat {
        std::int32_t count = 0;
        double last = 0;
        std::int32_t failures = 0;
        std::int16_t trailingFailures = 0;
        bool lastFailed = false;
        std::int32_t destructiveEnd = -1;
        bool forgotten = false;
    };
    using Uses = std::unordered_map<std::int32_t, Use>;
    struct State {
        std::vector<std::string> commands;
        std::vector<std::string> bytes;
        std::vector<Stat> stats;
        std::unordered_map<std::string, std::int32_t> ids;  // keyed by canonical composition
        std::vector<std::int32_t> sorted;
        std::vector<std::int32_t> global;
        std::int64_t addsSinceSort = 0;
        std::unordered_map<std::string, std::int32_t> places;
        std::unordered_map<std::int32_t, Uses> byDir;
        std::unordered_map<std::int32_t, Uses> byRepo;
        std::unordered_map<std::int32_t, Uses> byBranch;
        std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, std::int32_t>> follows;
        std::unordered_map<std::string, std::int32_t> lastInStream;
    };

    PredictionRanker() = default;
    // Entries oldest first.
    explicit PredictionRanker(const std::vector<HistoryEntry>& entries);

    void record(const HistoryEntry& entry) override;
    void record(const std::vector<HistoryEntry>& entries) override;
    void rebuild(const std::vector<HistoryEntry>& entries) override;
    void forget(std::string_view command);
    std::size_t commandCount();
    std::vector<Prediction> predictions(std::string_view prefix, const PredictionContext& context,
                                        int limit);

    // The byte offset just past the command's last destructive segment, none without one.
    static std::optional<std::int32_t> destructiveEnd(std::string_view command);
    // 4 below an hour, 2 below a day, 0.5 below a week, 0.25 after.
    static double recencyWeight(double ageSeconds);

  private:
    static State built(const std::vector<HistoryEntry>& entries, double now);

    OmbryCommon::Locked<State> state_;
};

}  // namespace OmbryLibrary
