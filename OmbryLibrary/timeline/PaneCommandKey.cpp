// The pane command key and the block scroll arithmetic.
#include "OmbryLibrary/timeline/PaneCommandKey.h"

#include <cmath>
#include <functional>

namespace OmbryLibrary {

// Holds the arithmetic for finding a command and scrolling to it: text and start time become a
// hashable key, and a log position becomes a distance from the end, which rowDelta turns into
// rows.
std::optional<PaneCommandKey> PaneCommandKey::make(std::string_view command, double unixSeconds) {
    const double millis = std::round(unixSeconds * 1000);  // halves away from zero
    // 2^63 is the first value past the range; the lowest value is exact.
    if (!std::isfinite(millis) || millis >= 9'223'372'036'854'775'808.0 ||
        millis < -9'223'372'036'854'775'808.0)
        return std::nullopt;
    // The range test has to come first, since casting a double that does not fit is undefined.
    return PaneCommandKey{std::string(command), static_cast<std::int64_t>(millis)};
}

std::size_t PaneCommandKey::Hash::operator()(const PaneCommandKey& key) const {
    const std::size_t text = std::hash<std::string>{}(key.command);
    return text ^ (std::hash<std::int64_t>{}(key.millis) + 0x9e3779b97f4a7c15ULL + (text << 6) +
                   (text >> 2));
}

namespace BlockScroll {

std::int64_t commandsAfter(std::size_t logCount, std::size_t index) {
    // Signed before subtracting, so an empty log or an index past the end goes negative and
    // becomes 0 instead of wrapping.
    const auto after = static_cast<std::int64_t>(logCount) - 1 - static_cast<std::int64_t>(index);
    return after > 0 ? after : 0;
}

std::optional<std::int64_t> rowDelta(const std::vector<std::int64_t>& promptRows,
                                     std::int64_t after, bool lastFinished) {
    const auto count = static_cast<std::int64_t>(promptRows.size());
    // With prompt rows 0, 10, 25, 40, after = 1 and lastFinished set, the position is 4 - 1 - 1 -
    // 1 = 1 and the result 10 - 40 - 2 = -32.
    const std::int64_t position = count - 1 - after - (lastFinished ? 1 : 0);
    if (promptRows.empty() || position < 0 || position >= count) return std::nullopt;
    return promptRows[static_cast<std::size_t>(position)] - promptRows.back() - rowsAbovePrompt;
}

}  // namespace BlockScroll

}  // namespace OmbryLibrary
