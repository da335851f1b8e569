// The ranker's state changes (construction, records, rebuild, forget) and its predictions.
#include "OmbryLibrary/prediction/PredictionRanker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "OmbryLibrary/prediction/CanonicalKey.h"
#include "OmbryLibrary/process/LossyText.h"

namespace OmbryLibrary {
namespace {

// In bulk mode apply leaves sorted and global alone, so reindex has to run before anyone reads the
// state. In incremental mode apply adds a new id to both orders itself.
enum class Mode { bulk, incremental };

std::string keyOf(std::string_view text) {
    return canonicalKey(text);
}

double currentTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Ids are handed out in order of first appearance: the size read before the insertion is the next
// free number, and a known key keeps its old one. The "d:", "r:" and "b:" prefixes the callers add
// keep a folder and a repository with the same path apart.
std::int32_t placeID(PredictionRanker::State& state, const std::string& key) {
    const auto [at, added] =
        state.places.try_emplace(keyOf(key), static_cast<std::int32_t>(state.places.size()));
    return at->second;
}

// Missing place and command entries start at zero. The time only moves forward, so an entry that
// arrives late cannot make a use look older.
void bumpUse(std::unordered_map<std::int32_t, PredictionRanker::Uses>& table, std::int32_t place,
             std::int32_t id, double time) {
    auto& use = table[place][id];
    ++use.count;
    use.last = std::max(use.last, time);
}

bool lessBytes(const PredictionRanker::State& state, std::int32_t id, std::string_view bytes) {
    return std::string_view(state.bytes[static_cast<std::size_t>(id)]) < bytes;
}

// A run with no exit code, or ended by an interrupt or a broken pipe, counts neither as a failure
// nor as a success. Exit codes 1, 1, 130, 1 leave trailingFailures at 3, which is over
// maximumTrailingFailures, so the command is no longer proposed. A following 0 clears the streak
// but not failures, which goes on lowering the score.
void updateOutcome(PredictionRanker::Stat& stat, const std::optional<std::int32_t>& exitCode) {
    constexpr std::int32_t interrupted = 130;
    constexpr std::int32_t brokenPipe = 141;
    if (!exitCode || *exitCode == interrupted || *exitCode == brokenPipe) return;
    if (*exitCode == 0) {
        stat.trailingFailures = 0;
        stat.lastFailed = false;
        return;
    }
    // The counters saturate instead of wrapping.
    if (stat.failures < INT32_MAX) ++stat.failures;
    if (stat.trailingFailures < INT16_MAX) ++stat.trailingFailures;
    stat.lastFailed = true;
}

// Folds one entry into the state: finds or creates the command's id, then updates its totals, its
// uses by place and the order of commands in its stream. The caller must hold the lock or own the
// state alone.
void apply(PredictionRanker::State& state, const HistoryEntry& entry, Mode mode) {
    const std::string& command = entry.command;
    // A skipped entry leaves no trace at all: the next command in the stream is counted as
    // following the one before it.
    if (command.empty() || isBlank(command.front())) return;
    const double time = entry.startedAtUnix();
    std::string key = keyOf(command);
    auto found = state.ids.find(key);
    std::int32_t id;
    if (found == state.ids.end()) {
        id = static_cast<std::int32_t>(state.commands.size());
        // The three vectors grow together, which keeps one id valid as an index into each. When a
        // later entry has the same key but other bytes, the spelling stored here stays the one
        // that is matched and proposed.
        state.commands.push_back(command);
        state.bytes.push_back(command);
        PredictionRanker::Stat stat;
        // Worked out once per command, as predictions checks it for each candidate; -1 stands for
        // no destructive segment.
        stat.destructiveEnd = PredictionRanker::destructiveEnd(command).value_or(-1);
        state.stats.push_back(stat);
        state.ids.emplace(std::move(key), id);
        if (mode == Mode::incremental) {
            // The new id is not in sorted yet, so the search compares only the others. Inserting
            // at this place keeps the byte order that the binary search in predictions depends on.
            const auto at = std::lower_bound(state.sorted.begin(), state.sorted.end(),
                                             std::string_view(command),
                                             [&](std::int32_t each, std::string_view bytes) {
                                                 return lessBytes(state, each, bytes);
                                             });
            state.sorted.insert(at, id);
            // The front place holds until the next re-ranking. It lets a new command get in among
            // the limited candidates of a long range at once.
            state.global.insert(state.global.begin(), id);
        }
    } else {
        id = found->second;
    }
    // The reference is taken only after the possible push_back, which could move the elements.
    auto& stat = state.stats[static_cast<std::size_t>(id)];
    if (stat.count < INT32_MAX) ++stat.count;
    stat.last = std::max(stat.last, time);
    updateOutcome(stat, entry.exitCode);
    // Running a forgotten command again makes it eligible once more.
    stat.forgotten = false;

    if (entry.cwd) bumpUse(state.byDir, placeID(state, "d:" + *entry.cwd), id, time);
    if (entry.repoRoot) {
        bumpUse(state.byRepo, placeID(state, "r:" + *entry.repoRoot), id, time);
        if (entry.gitBranch) {
            // The null character marks where the path ends, so repository "a" with branch "bc" and
            // repository "ab" with branch "c" get different keys.
            const std::string branchKey = "b:" + *entry.repoRoot + '\0' + *entry.gitBranch;
            bumpUse(state.byBranch, placeID(state, branchKey), id, time);
        }
    }
    // Entries without a session share one stream per source, so what follows what is still tracked
    // for them.
    const std::string stream = keyOf(entry.session ? *entry.session : rawValue(entry.source));
    auto last = state.lastInStream.find(stream);
    if (last != state.lastInStream.end()) {
        // A repeat does not count as following itself: a, a, b in one stream gives follows[a][b] =
        // 1 and no entry for a after a.
        if (last->second != id) ++state.follows[last->second][id];
        last->second = id;
    } else {
        state.lastInStream.emplace(stream, id);
    }
}

// Orders all ids by run count times recency weight, heaviest first. Three runs, the last two hours
// ago, weigh 3 * 2 = 6 and go before a single run a minute ago with 4. The weights are computed
// once up front, and the stable sort leaves equal ones in order of first appearance.
void rerankGlobal(PredictionRanker::State& state, double moment) {
    const std::size_t count = state.stats.size();
    std::vector<double> weight(count);
    for (std::size_t id = 0; id < count; ++id) {
        const auto& stat = state.stats[id];
        weight[id] = stat.count * PredictionRanker::recencyWeight(moment - stat.last);
    }
    state.global.resize(count);
    for (std::size_t id = 0; id < count; ++id) state.global[id] = static_cast<std::int32_t>(id);
    std::stable_sort(state.global.begin(), state.global.end(), [&](std::int32_t a, std::int32_t b) {
        return weight[static_cast<std::size_t>(a)] > weight[static_cast<std::size_t>(b)];
    });
    state.addsSinceSort = 0;
}

// Rebuilds both orders from all ids, which makes the state readable again after bulk calls of
// apply. One sort at the end replaces a shifting insertion per new command. The comparison must
// stay the same as in lessBytes, or the searches would miss commands.
void reindex(PredictionRanker::State& state, double moment) {
    const std::size_t count = state.commands.size();
    state.sorted.resize(count);
    for (std::size_t id = 0; id < count; ++id) state.sorted[id] = static_cast<std::int32_t>(id);
    std::sort(state.sorted.begin(), state.sorted.end(), [&](std::int32_t a, std::int32_t b) {
        return std::string_view(state.bytes[static_cast<std::size_t>(a)]) <
               std::string_view(state.bytes[static_cast<std::size_t>(b)]);
    });
    rerankGlobal(state, moment);
}

// Unlike placeID this adds nothing, so asking about an unknown folder does not change the state.
// The pointer refers into the table and may be used only while the lock is held.
const PredictionRanker::Uses* usesAt(
    const PredictionRanker::State& state,
    const std::unordered_map<std::int32_t, PredictionRanker::Uses>& table,
    const std::string& placeKey) {
    const auto place = state.places.find(keyOf(placeKey));
    if (place == state.places.end()) return nullptr;
    const auto uses = table.find(place->second);
    return uses == table.end() ? nullptr : &uses->second;
}

// Accepts a null map, so a context that is absent or unknown simply matches no command and the
// scoring needs no extra checks.
template <typename Map>
const typename Map::mapped_type* lookup(const Map* map, std::int32_t id) {
    if (!map) return nullptr;
    const auto found = map->find(id);
    return found == map->end() ? nullptr : &found->second;
}

struct Scored {
    std::int32_t id;
    double score;
    double last;
};

}  // namespace

// Each limit belongs to the older class: an age of exactly 3600 seconds gives 2. A negative age,
// from an entry later than the moment asked about, counts as under an hour.
double PredictionRanker::recencyWeight(double ageSeconds) {
    constexpr double hour = 3600;
    constexpr double day = 86'400;
    constexpr double week = 604'800;
    if (ageSeconds < hour) return 4;
    if (ageSeconds < day) return 2;
    if (ageSeconds < week) return 0.5;
    return 0.25;
}

// Works on a state of its own, so the long part of a construction or rebuild needs no lock.
PredictionRanker::State PredictionRanker::built(const std::vector<HistoryEntry>& entries,
                                                double now) {
    State state;
    for (const auto& entry : entries) apply(state, entry, Mode::bulk);
    reindex(state, now);
    return state;
}

PredictionRanker::PredictionRanker(const std::vector<HistoryEntry>& entries)
    : state_(built(entries, currentTime())) {}

void PredictionRanker::record(const HistoryEntry& entry) {
    state_.withLock([&](State& state) {
        apply(state, entry, Mode::incremental);
        // Every call counts, also for a known command or an entry that apply skipped. The weights
        // are then measured from the start time of this entry, not from the clock.
        if (++state.addsSinceSort >= recordsPerGlobalSort)
            rerankGlobal(state, entry.startedAtUnix());
    });
}

void PredictionRanker::record(const std::vector<HistoryEntry>& entries) {
    const double now = currentTime();
    // The entries and the reindexing share one hold of the lock; otherwise a reader could meet ids
    // that sorted and global do not contain yet.
    state_.withLock([&](State& state) {
        for (const auto& entry : entries) apply(state, entry, Mode::bulk);
        reindex(state, now);
    });
}

void PredictionRanker::rebuild(const std::vector<HistoryEntry>& entries) {
    // Marks set by forget are not carried over: a forgotten command stays away only if the given
    // entries no longer hold it.
    State fresh = built(entries, currentTime());
    // The old state is released outside the lock.
    state_.withLock([&](State& state) { std::swap(state, fresh); });
}

// Only sets a mark. The id, the counts and the follow-up links stay, since other tables refer to
// the id. An unknown command is ignored.
void PredictionRanker::forget(std::string_view command) {
    state_.withLock([&](State& state) {
        const auto found = state.ids.find(keyOf(command));
        if (found != state.ids.end())
            state.stats[static_cast<std::size_t>(found->second)].forgotten = true;
    });
}

// Counts distinct commands, forgotten ones included.
std::size_t PredictionRanker::commandCount() {
    return state_.withLock([](State& state) { return state.commands.size(); });
}

std::vector<Prediction> PredictionRanker::predictions(std::string_view prefix,
                                                      const PredictionContext& context, int limit) {
    // No stored command is empty or starts with a blank, so a prefix with a leading blank could
    // match nothing.
    if (limit < 1 || prefix.empty() || isBlank(prefix.front())) return {};
    const std::size_t capacity = static_cast<std::size_t>(limit);
    return state_.withLock([&](State& state) {
        const auto begins = [&](std::int32_t id) {
            return std::string_view(state.bytes[static_cast<std::size_t>(id)]).starts_with(prefix);
        };
        // 1. The range of commands beginning with the prefix.
        const auto lower = std::lower_bound(
            state.sorted.begin(), state.sorted.end(), prefix,
            [&](std::int32_t id, std::string_view bytes) { return lessBytes(state, id, bytes); });
        // Commands sharing a prefix lie next to each other in byte order, starting at the first
        // one not below the prefix. With "git add", "git show", "git status" and "go", the prefix
        // "git s" gives the range from "git show" up to, but not including, "go".
        if (lower == state.sorted.end() || !begins(*lower)) return std::vector<Prediction>{};
        const auto upper = std::partition_point(lower, state.sorted.end(), begins);

        // 2. Context.
        const Uses* directory =
            context.cwd ? usesAt(state, state.byDir, "d:" + *context.cwd) : nullptr;
        const Uses* repository =
            context.repoRoot ? usesAt(state, state.byRepo, "r:" + *context.repoRoot) : nullptr;
        const Uses* branch = context.repoRoot && context.gitBranch
                                 ? usesAt(state, state.byBranch,
                                          "b:" + *context.repoRoot + '\0' + *context.gitBranch)
                                 : nullptr;
        const std::unordered_map<std::int32_t, std::int32_t>* following = nullptr;
        if (context.previousCommand) {
            const auto previous = state.ids.find(keyOf(*context.previousCommand));
            if (previous != state.ids.end()) following = lookup(&state.follows, previous->second);
        }

        // 3. Candidates.
        std::vector<std::int32_t> candidates;
        if (static_cast<std::size_t>(upper - lower) <= wholeRangeLimit) {
            candidates.assign(lower, upper);
        } else {
            // The walk follows the global order, so it takes the heaviest matches first. The
            // context maps then add commands that fit the situation but rank too low to be among
            // them.
            for (const std::int32_t id : state.global) {
                if (candidates.size() >= globalCandidates) break;
                if (begins(id)) candidates.push_back(id);
            }
            // A context may hold thousands of commands: candidates are looked up by hash.
            std::unordered_set<std::int32_t> taken(candidates.begin(), candidates.end());
            // Takes any map type, because follows maps an id to a plain count and the place tables
            // map it to a Use.
            const auto addKeys = [&](const auto* map) {
                if (!map) return;
                for (const auto& [id, value] : *map) {
                    if (begins(id) && taken.insert(id).second) candidates.push_back(id);
                }
            };
            addKeys(following);
            addKeys(directory);
            addKeys(branch);
        }

        // 4.-6. Filter, score and keep the best in order.
        std::vector<Scored> best;
        best.reserve(capacity + 1);
        const auto ranksBefore = [](const Scored& a, const Scored& b) {
            return a.score > b.score || (a.score == b.score && a.last > b.last);
        };
        for (const std::int32_t id : candidates) {
            const auto& stat = state.stats[static_cast<std::size_t>(id)];
            const std::size_t length = state.bytes[static_cast<std::size_t>(id)].size();
            // A command no longer than the prefix has nothing left to add. For "rm -rf build &&
            // ls" destructiveEnd is 12: the 8 bytes "rm -rf b" propose nothing, while the full "rm
            // -rf build" may be continued with " && ls".
            if (stat.forgotten || stat.trailingFailures > maximumTrailingFailures ||
                length <= prefix.size() ||
                (stat.destructiveEnd >= 0 &&
                 prefix.size() < static_cast<std::size_t>(stat.destructiveEnd)))
                continue;
            const double count = stat.count;
            // Adding 1 keeps the logarithm from going below zero. Three runs, the last two hours
            // ago, give log2(3 * 2 + 1), about 2.8.
            double score = std::log2(count * recencyWeight(context.now - stat.last) + 1);
            if (const Use* use = lookup(directory, id)) {
                // The repository counts only when this folder has no use of the command, so the
                // two never add up. One run in the folder adds 1 + 3 = 4, one elsewhere in the
                // repository 0.5 + 1.5 = 2.
                score += std::log2(use->count + 1.0) + 3;
            } else if (const Use* use = lookup(repository, id)) {
                score += 0.5 * std::log2(use->count + 1.0) + 1.5;
            }
            if (const Use* use = lookup(branch, id)) score += 0.5 * std::log2(use->count + 1.0) + 1;
            if (const std::int32_t* follows = lookup(following, id))
                score += std::log2(*follows + 1.0) + 2.5;
            // The penalty follows the share of failed runs: 2 failures in 4 runs cost 1.5.
            score -= 3.0 * stat.failures / std::max(count, 1.0);
            if (stat.lastFailed) score -= 1;
            score -= 0.01 * static_cast<double>(length);

            const Scored scored{id, score, stat.last};
            // The limit check at the top makes capacity at least 1, so back() exists here. A
            // candidate equal in score and time does not displace one already kept.
            if (best.size() >= capacity && !ranksBefore(scored, best.back())) continue;
            const auto at = std::find_if(best.begin(), best.end(), [&](const Scored& each) {
                return ranksBefore(scored, each);
            });
            best.insert(at, scored);
            if (best.size() > capacity) best.pop_back();
        }

        // 7. Predictions.
        std::vector<Prediction> out;
        out.reserve(best.size());
        for (const auto& scored : best) {
            // The prefix is cut off by bytes and may end inside a character, so the suffix goes
            // through lossyUTF8 while the command is returned as stored.
            const std::string& bytes = state.bytes[static_cast<std::size_t>(scored.id)];
            out.push_back({state.commands[static_cast<std::size_t>(scored.id)],
                           lossyUTF8(std::string_view(bytes).substr(prefix.size())), scored.score});
        }
        return out;
    });
}

}  // namespace OmbryLibrary
