// The timeline's duration text.
#include "OmbryLibrary/timeline/TimelineDuration.h"

#include <fmt/format.h>

#include <cmath>

namespace OmbryLibrary {

namespace {
// Picks the unit by size, trying the thresholds in ascending order, after non-finite values have
// been turned away because the minutes branch casts to an integer.
constexpr double secondsPerMinute = 60;
constexpr double secondsPerHour = 3'600;
}  // namespace

std::string timelineDurationText(double seconds) {
    if (!std::isfinite(seconds)) return fmt::format("{} s", seconds);
    if (seconds < 1) return fmt::format("{:.0f} ms", seconds * 1000);
    if (seconds < secondsPerMinute) return fmt::format("{:.1f} s", seconds);
    if (seconds < secondsPerHour) {
        // Drops the fraction, so 61.9 gives "1 min 01 s".
        const auto whole = static_cast<long long>(seconds);
        return fmt::format("{} min {:02} s", whole / 60, whole % 60);
    }
    return fmt::format("{:.1f} h", seconds / secondsPerHour);
}

}  // namespace OmbryLibrary
