// The conditions by which the history is narrowed: free text matched fuzzily against the
// command, a folder (with or without its subfolders), an outcome, a smallest run time and a host.
// A plain value with no storage: it tests one entry at a time, turns a chronological list into
// the ordered, capped result list, and counts the hosts and folders that occur in a list.
// Texts compare as Unicode text: canonically equivalent texts are equal, and ordering is by
// scalar values after canonical composition (byte order for ASCII).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {

struct HistoryFilter {
    enum class Status : std::uint8_t { any, succeeded, failed };
    // Every status in picker order.
    static constexpr Status allStatuses[] = {Status::any, Status::succeeded, Status::failed};

    // Blank means no text condition.
    std::string text;
    // Absolute folder the entry's cwd must equal, or lie under with includeSubfolders.
    std::optional<std::string> folder;
    bool includeSubfolders = true;
    Status status = Status::any;
    // Smallest run time in seconds.
    std::optional<double> minDuration;
    std::optional<std::string> host;

    // The filter the history tab and the phrase parser start from: no condition at all.
    static HistoryFilter neutral() { return {}; }

    // Whether the entry passes the folder, status, duration and host conditions; text is not
    // looked at.
    bool matches(const HistoryEntry& entry) const;

    // The entries of a chronological list (oldest first) that pass every condition: best fuzzy
    // score first when the text is not blank (equal scores newest first), else newest first; with
    // uniqueCommands only the newest passing entry of each command text. At most limit entries,
    // none for a limit of 0 or less.
    std::vector<HistoryEntry> results(const std::vector<HistoryEntry>& entries, bool uniqueCommands,
                                      std::int64_t limit) const;

    // The distinct hosts of the entries, most frequent first, ties by text.
    static std::vector<std::string> hosts(const std::vector<HistoryEntry>& entries);
    // At most limit distinct working folders, most frequent first, ties by path.
    static std::vector<std::string> folders(const std::vector<HistoryEntry>& entries,
                                            std::size_t limit);

    // All six fields equal; texts canonically, a NaN duration equals nothing.
    friend bool operator==(const HistoryFilter& left, const HistoryFilter& right);
};

const char* rawValue(HistoryFilter::Status status);
// Exactly "any", "succeeded" or "failed".
std::optional<HistoryFilter::Status> historyFilterStatus(std::string_view rawValue);

}  // namespace OmbryLibrary
