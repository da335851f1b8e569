// The history row's texts.
#include "OmbryLibrary/library/LibraryHistoryRow.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace OmbryLibrary::LibraryHistoryRow {

namespace {

// Turns the values of one history entry into the short texts a row shows. The caller passes in the
// local host, the home folder and the current time, so the results depend on little else; ageText
// also follows the default locale and keeps one formatter per thread between calls. Months and
// years count as fixed spans of 30 and 365 days, so ages do not follow the calendar.
constexpr double secondsPerMinute = 60;
constexpr double secondsPerHour = 3'600;
constexpr double secondsPerDay = 86'400;
constexpr double secondsPerWeek = 7 * secondsPerDay;
constexpr double secondsPerMonth = 30 * secondsPerDay;
constexpr double secondsPerYear = 365 * secondsPerDay;

}  // namespace

Outcome outcome(const HistoryEntry& entry) {
    if (!entry.exitCode) return Outcome::unknown;
    return *entry.exitCode == 0 ? Outcome::succeeded : Outcome::failed;
}

std::string outcomeLabel(const HistoryEntry& entry) {
    switch (outcome(entry)) {
        case Outcome::unknown:
            return "Unknown status";
        case Outcome::succeeded:
            return "Succeeded";
        case Outcome::failed:
            // The code can be read without a test, because outcome answers failed only when one is
            // present.
            return fmt::format("Failed with code {}", *entry.exitCode);
    }
    return "Unknown status";
}

std::optional<std::string> hostBadge(const HistoryEntry& entry,
                                     const std::optional<std::string>& localHost) {
    // An entry without a host gets no badge. If localHost is absent, an entry with a host does get
    // one, since a filled optional never equals an empty one.
    if (!entry.host || entry.host == localHost) return std::nullopt;
    return entry.host;
}

std::string hostBadgeLabel(std::string_view host) {
    return fmt::format("On {}", host);
}

std::string abbreviatedPath(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    // With a root or empty home the prefix test below would have no folder to stand for, so the
    // path stays whole.
    if (home.empty() || home == "/") return std::string(path);
    if (path == home) return "~";
    // The slash test keeps sibling folders apart: with home "/home/ann", "/home/ann/src" becomes
    // "~/src" while "/home/anna" stays as it is.
    if (path.starts_with(home) && path.size() > home.size() && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string durationText(double seconds) {
    if (seconds < 1) return fmt::format("{:.0f} ms", seconds * 1000);
    if (seconds < secondsPerMinute) return fmt::format("{:.1f} s", seconds);
    return fmt::format("{:.0f} min", seconds / secondsPerMinute);
}

std::string ageText(double startedAt, double now) {
    // The largest unit that fits, as the system's numeric relative formatter picks it.
    const double offset = startedAt - now;
    const double magnitude = std::fabs(offset);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The order matters, because the loop takes the first step that fits: ten days is 864000 s,
    // which passes over year and month and stops at week.
    static constexpr Step steps[] = {
        {secondsPerYear, UDAT_REL_UNIT_YEAR},
        {secondsPerMonth, UDAT_REL_UNIT_MONTH},
        {secondsPerWeek, UDAT_REL_UNIT_WEEK},
        {secondsPerDay, UDAT_REL_UNIT_DAY},
        {secondsPerHour, UDAT_REL_UNIT_HOUR},
        {secondsPerMinute, UDAT_REL_UNIT_MINUTE},
        {1, UDAT_REL_UNIT_SECOND},
    };
    // Seconds are the fallback for an age below one second, which no step matches.
    Step chosen = steps[std::size(steps) - 1];
    for (const auto& step : steps)
        if (magnitude >= step.seconds) {
            chosen = step;
            break;
        }
    // Negative amounts lie in the past. Truncation counts whole units only, so a start 90 s ago
    // gives -1.5 and then -1 minute.
    const double amount = std::trunc(offset / chosen.seconds);
    UErrorCode status = U_ZERO_ERROR;
    // Built on a thread's first call and reused there, so it keeps the locale that was the default
    // at that moment.
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    if (!formatter) {
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale::getDefault(), nullptr, UDAT_STYLE_NARROW, UDISPCTX_CAPITALIZATION_NONE,
            status);
        if (U_FAILURE(status)) {
            // Without the reset, the next call would take the failed formatter for a usable one;
            // now it tries to build it again.
            formatter.reset();
            return {};
        }
    }
    icu::UnicodeString text;
    formatter->formatNumeric(amount, chosen.unit, text, status);
    if (U_FAILURE(status)) return {};
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace OmbryLibrary::LibraryHistoryRow
