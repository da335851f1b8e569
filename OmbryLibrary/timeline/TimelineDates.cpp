// The timeline's date texts through ICU.
#include "OmbryLibrary/timeline/TimelineDates.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary::TimelineDates {

namespace {

// Both public functions end in one formatter, differing just in the time style they pass. It
// shifts the date to the Unix epoch, lets ICU write it in the default locale, and drops to a fixed
// UTC text when ICU supplies no format or the date is not finite.
std::string formatted(double secondsSince2001, icu::DateFormat::EStyle timeStyle) {
    const double unixSeconds = secondsSince2001 + HistoryEntry::unixEpochOffset;
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, timeStyle));
    if (format && std::isfinite(unixSeconds)) {
        icu::UnicodeString text;
        // ICU counts dates in milliseconds, hence the factor.
        format->format(unixSeconds * 1000.0, text);
        std::string utf8;
        return text.toUTF8String(utf8);
    }
    // Casting NaN or infinity to an integer is undefined, so such a date becomes 0 and prints as
    // 1970-01-01T00:00:00Z.
    const std::time_t whole =
        std::isfinite(unixSeconds) ? static_cast<std::time_t>(unixSeconds) : 0;
    std::tm parts{};
    ::gmtime_r(&whole, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

}  // namespace

std::string abbreviatedDateTime(double secondsSince2001) {
    return formatted(secondsSince2001, icu::DateFormat::kShort);
}

std::string abbreviatedDateStandardTime(double secondsSince2001) {
    return formatted(secondsSince2001, icu::DateFormat::kMedium);
}

}  // namespace OmbryLibrary::TimelineDates
