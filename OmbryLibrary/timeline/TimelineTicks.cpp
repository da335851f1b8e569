// The timeline's tick steps and labels through ICU.
#include "OmbryLibrary/timeline/TimelineTicks.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <memory>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/timeline/TimelineDates.h"

namespace OmbryLibrary::TimelineTicks {

namespace {

// Chooses a tick step for the zoom, places ticks on local-time multiples of it and writes their
// labels. A Step carries both halves: its seconds suit ticks() and its skeleton suits label(). The
// table must stay in ascending order, because step() takes the first entry that is wide enough.
// Dates are moved to Unix time before any arithmetic or ICU call.
constexpr std::array<Step, 15> steps{{{1, "Hms"},
                                      {5, "Hms"},
                                      {15, "Hms"},
                                      {30, "Hms"},
                                      {60, "Hm"},
                                      {300, "Hm"},
                                      {900, "Hm"},
                                      {1800, "Hm"},
                                      {3600, "Hm"},
                                      {10800, "dMMMHm"},
                                      {21600, "dMMMHm"},
                                      {43200, "dMMMHm"},
                                      {86400, "dMMM"},
                                      {604800, "dMMM"},
                                      {2592000, "MMMy"}}};

// No more ticks than this are laid out, whatever the range.
constexpr std::size_t mostTicks = 10'000;

double unixMillis(double date) {
    return (date + HistoryEntry::unixEpochOffset) * 1000.0;
}

}  // namespace

Step step(double secondsPerPoint) {
    for (const Step& candidate : steps)
        if (candidate.seconds / secondsPerPoint >= minimumSpacing) return candidate;
    return steps.back();
}

double localOffset(double date) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone || !std::isfinite(date)) return 0;
    std::int32_t raw = 0;
    std::int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the date is UTC, not local wall time. ICU returns the base offset and
    // the daylight saving part separately, both in milliseconds.
    zone->getOffset(unixMillis(date), false, raw, daylight, status);
    if (U_FAILURE(status)) return 0;
    return (raw + daylight) / 1000.0;
}

double firstTick(double start, double stepSeconds) {
    const double unixStart = start + HistoryEntry::unixEpochOffset;
    const double offset = localOffset(start);
    // Rounds down in local time, then shifts back. With offset 3600, step 10800 and Unix start
    // 10000, 13600 rounds down to 10800 and the tick is 7200, which is 03:00 local.
    const double unixTick = std::floor((unixStart + offset) / stepSeconds) * stepSeconds - offset;
    return unixTick - HistoryEntry::unixEpochOffset;
}

std::vector<double> ticks(double start, double end, double stepSeconds) {
    std::vector<double> out;
    // The negated test also rejects a NaN step, and a zero step would divide by zero in
    // firstTick().
    if (!std::isfinite(start) || !std::isfinite(end) || !(stepSeconds > 0)) return out;
    for (double tick = firstTick(start, stepSeconds); tick < end && out.size() < mostTicks;
         tick += stepSeconds)
        out.push_back(tick);
    return out;
}

std::string label(double date, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::getDefault();
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator || !std::isfinite(date))
        return TimelineDates::abbreviatedDateTime(date);
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    // One check covers both the pattern and the formatter, since ICU calls do nothing once the
    // status holds a failure.
    if (U_FAILURE(status)) return TimelineDates::abbreviatedDateTime(date);
    icu::UnicodeString text;
    format.format(unixMillis(date), text);
    std::string utf8;
    return text.toUTF8String(utf8);
}

}  // namespace OmbryLibrary::TimelineTicks
