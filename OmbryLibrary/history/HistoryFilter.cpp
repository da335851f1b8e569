// The history filter: the entry test, the result list and the frequency lists.
#include "OmbryLibrary/history/HistoryFilter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "OmbryLibrary/library/LibraryText.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// The text's canonical composition; ASCII is its own.
std::string canonicalKey(std::string_view text) {
    return isASCII(text) ? std::string(text) : VarekAICore::canonicalComposition(text);
}

// Two ASCII texts are compared byte for byte; as soon as either is not ASCII, both are composed
// first. A path spelled with "e" plus U+0301 therefore starts with a prefix spelled with U+00E9,
// although their bytes differ.
bool canonicallyStartsWith(std::string_view text, std::string_view prefix) {
    if (isASCII(text) && isASCII(prefix)) return text.starts_with(prefix);
    return std::string_view(canonicalKey(text)).starts_with(canonicalKey(prefix));
}

// Two absent values are equal, but an absent value and a present empty string are not.
bool optionalTextEqual(const std::optional<std::string>& left,
                       const std::optional<std::string>& right) {
    if (left.has_value() != right.has_value()) return false;
    return !left || canonicallyEqual(*left, *right);
}

// Has to stay in step with CanonicalEqual: texts that compare equal must hash alike, or the map in
// byFrequency and the seen set in results would hold two spellings of one text as two entries.
struct CanonicalHash {
    std::size_t operator()(std::string_view text) const { return canonicalHash(text); }
};
struct CanonicalEqual {
    bool operator()(std::string_view left, std::string_view right) const {
        return canonicallyEqual(left, right);
    }
};

// Without a folder condition every entry passes, even one with no cwd; with one, an entry without
// a cwd fails.
bool folderMatches(const HistoryFilter& filter, const std::optional<std::string>& cwd) {
    if (!filter.folder) return true;
    if (!cwd) return false;
    std::string_view folder = *filter.folder;
    // One trailing slash of the filter's folder is dropped, so "/src/app/" also matches the cwd
    // "/src/app". The size test keeps the root "/" from becoming empty.
    if (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
    if (canonicallyEqual(*cwd, folder)) return true;
    if (!filter.includeSubfolders) return false;
    // The slash at the end stops the prefix from matching siblings: "/src/app/" accepts
    // "/src/app/lib" but not "/src/app2". The root already ends in a slash, and "//" would match
    // no ordinary path.
    const std::string prefix = folder == "/" ? std::string("/") : std::string(folder) + "/";
    return canonicallyStartsWith(*cwd, prefix);
}

// An entry without an exit code counts as neither succeeded nor failed, so it passes only under
// any.
bool statusMatches(HistoryFilter::Status status, std::optional<std::int32_t> exitCode) {
    switch (status) {
        case HistoryFilter::Status::any:
            return true;
        case HistoryFilter::Status::succeeded:
            return exitCode && *exitCode == 0;
        case HistoryFilter::Status::failed:
            return exitCode && *exitCode != 0;
    }
    return false;
}

// The distinct present values, most frequent first, ties by canonical text; at most limit.
template <typename Field>
std::vector<std::string> byFrequency(const std::vector<HistoryEntry>& entries, Field field,
                                     std::size_t limit) {
    struct Count {
        std::string text;  // the first spelling met
        std::string key;   // its canonical composition, for ordering
        std::size_t count = 0;
    };
    // The keys are views of the strings inside entries, not of the copies in counts: that vector
    // moves its strings when it grows, which could leave views of them dangling. The mapped number
    // is the value's position in counts.
    std::unordered_map<std::string_view, std::size_t, CanonicalHash, CanonicalEqual> index;
    std::vector<Count> counts;
    for (const auto& entry : entries) {
        // Binding by reference matters, as the view stored below must point into the entry and not
        // into a local copy. The callers' lambdas return a reference for the same reason.
        const std::optional<std::string>& value = field(entry);
        if (!value) continue;
        // counts.size() is read before the push, so it is the position the new element is about to
        // take. For the values a, b, b the index becomes a=0, b=1 and the counts end as 1 and 2,
        // which gives b, a.
        const auto [found, added] = index.try_emplace(*value, counts.size());
        if (added) counts.push_back({*value, canonicalKey(*value), 0});
        counts[found->second].count += 1;
    }
    // Distinct values have distinct keys, so the order is total and an unstable sort still gives
    // the same list each time.
    std::sort(counts.begin(), counts.end(), [](const Count& left, const Count& right) {
        if (left.count != right.count) return left.count > right.count;
        return left.key < right.key;
    });
    std::vector<std::string> values;
    for (std::size_t at = 0; at < counts.size() && at < limit; ++at)
        values.push_back(std::move(counts[at].text));
    return values;
}

}  // namespace

const char* rawValue(HistoryFilter::Status status) {
    switch (status) {
        case HistoryFilter::Status::any:
            return "any";
        case HistoryFilter::Status::succeeded:
            return "succeeded";
        case HistoryFilter::Status::failed:
            return "failed";
    }
    return "";
}

// Goes through rawValue, so the two directions cannot drift apart. The comparison is exact:
// "Failed" or an empty text gives nothing.
std::optional<HistoryFilter::Status> historyFilterStatus(std::string_view raw) {
    for (const auto status : HistoryFilter::allStatuses)
        if (raw == rawValue(status)) return status;
    return std::nullopt;
}

bool HistoryFilter::matches(const HistoryEntry& entry) const {
    if (!folderMatches(*this, entry.cwd)) return false;
    if (!statusMatches(status, entry.exitCode)) return false;
    // A NaN on either side compares false, so it fails.
    if (minDuration && !(entry.duration && *entry.duration >= *minDuration)) return false;
    // Once a host is asked for, an entry that carries none fails.
    if (host && !(entry.host && canonicallyEqual(*entry.host, *host))) return false;
    return true;
}

std::vector<HistoryEntry> HistoryFilter::results(const std::vector<HistoryEntry>& entries,
                                                 bool uniqueCommands, std::int64_t limit) const {
    // Must come before the cast to unsigned below, where a limit of -1 would turn into a huge
    // number.
    if (limit <= 0) return {};
    const std::string_view query = trimmedBlanks(text);
    const bool scored = !query.empty();
    // Prepared once for the whole list. With a blank text it is built from an empty view and its
    // score is not asked for.
    const FuzzyMatcher::Query prepared(scored ? query : std::string_view());

    struct Kept {
        FuzzyMatcher::Score score;
        std::size_t position;
    };
    // Only positions are collected; entries are copied once the final order and count are known.
    std::vector<Kept> kept;
    // Holds views of the commands in entries, which outlives this call.
    std::unordered_set<std::string_view, CanonicalHash, CanonicalEqual> seen;
    if (uniqueCommands) seen.reserve(std::min<std::size_t>(entries.size(), 1 << 16));
    const auto wanted = static_cast<std::uint64_t>(limit);
    // The decrement sits inside the test, so the unsigned position stops after 0 and an empty list
    // runs no round. With a query the loop has to visit the whole list, because an older entry may
    // score higher than those already kept.
    for (std::size_t position = entries.size(); position-- > 0;) {
        // Newest first, so without a query the first limit kept are the answer.
        if (!scored && kept.size() >= wanted) break;
        const HistoryEntry& entry = entries[position];
        if (!matches(entry)) continue;
        // Scored before the seen test: equal commands score alike, so a command that fails the
        // query fails it for every entry and need not be remembered; the result is the same.
        FuzzyMatcher::Score score = 0;
        if (scored) {
            const auto found = prepared.score(entry.command);
            if (!found) continue;
            score = *found;
        }
        // Comes after the conditions, so an entry that fails them does not hide an older one. If
        // "make" ran at position 5 in /a and at position 3 in /b, a filter for /b still finds
        // position 3.
        if (uniqueCommands && !seen.insert(entry.command).second) continue;
        kept.push_back({score, position});
    }
    if (scored) {
        // A higher position is a newer entry. Scores 7, 9, 7 at positions 4, 2, 1 come out as
        // positions 2, 4, 1. The limit is applied only after this sort, or better matches could be
        // cut.
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& left, const Kept& right) {
            if (left.score != right.score) return left.score > right.score;
            return left.position > right.position;
        });
    }
    std::vector<HistoryEntry> answer;
    const std::size_t count = std::min<std::uint64_t>(kept.size(), wanted);
    answer.reserve(count);
    for (std::size_t at = 0; at < count; ++at) answer.push_back(entries[kept[at].position]);
    return answer;
}

// There cannot be more distinct hosts than entries, so this limit cuts nothing.
std::vector<std::string> HistoryFilter::hosts(const std::vector<HistoryEntry>& entries) {
    return byFrequency(
        entries, [](const HistoryEntry& entry) -> const auto& { return entry.host; },
        entries.size());
}

std::vector<std::string> HistoryFilter::folders(const std::vector<HistoryEntry>& entries,
                                                std::size_t limit) {
    return byFrequency(
        entries, [](const HistoryEntry& entry) -> const auto& { return entry.cwd; }, limit);
}

// Compares the fields as stored, without trimming: a text of one space and an empty text are
// unequal filters.
bool operator==(const HistoryFilter& left, const HistoryFilter& right) {
    return canonicallyEqual(left.text, right.text) &&
           optionalTextEqual(left.folder, right.folder) &&
           left.includeSubfolders == right.includeSubfolders && left.status == right.status &&
           left.minDuration.has_value() == right.minDuration.has_value() &&
           (!left.minDuration || *left.minDuration == *right.minDuration) &&
           optionalTextEqual(left.host, right.host);
}

}  // namespace OmbryLibrary
