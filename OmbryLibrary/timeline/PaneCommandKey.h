// How the timeline finds a history command in an open pane's command log: the command text
// exactly as logged and the start time in whole milliseconds since 1970 (halves away from zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {

struct PaneCommandKey {
    std::string command;
    std::int64_t millis = 0;

    // Absent when the millisecond count is not finite or not within 64 bits: such a start is
    // never indexed and finds nothing.
    static std::optional<PaneCommandKey> make(std::string_view command, double unixSeconds);
    static std::optional<PaneCommandKey> of(const HistoryEntry& entry) {
        return make(entry.command, entry.startedAtUnix());
    }

    friend bool operator==(const PaneCommandKey&, const PaneCommandKey&) = default;

    struct Hash {
        std::size_t operator()(const PaneCommandKey& key) const;
    };
};

// Where a jump scrolls a pane to a command's block, counted from the end of its log.
namespace BlockScroll {

// How many commands the pane logged after the target: count - 1 - index, at least 0.
std::int64_t commandsAfter(std::size_t logCount, std::size_t index);
// The number of previous-prompt steps from the bottom when the engine can fold.
inline std::int64_t previousPromptSteps(std::int64_t after) {
    return after + 1;
}
// Rows to scroll by (negative is up) from the bottom when it cannot: the target prompt and two
// rows above it come into view. Absent when the block is no longer among the prompt rows.
// lastFinished: the log's last command has finished (the live prompt is a block of its own).
std::optional<std::int64_t> rowDelta(const std::vector<std::int64_t>& promptRows,
                                     std::int64_t after, bool lastFinished);
// Rows shown above the target prompt.
inline constexpr std::int64_t rowsAbovePrompt = 2;

}  // namespace BlockScroll

}  // namespace OmbryLibrary
