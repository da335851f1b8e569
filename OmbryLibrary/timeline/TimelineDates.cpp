// The timeline's date texts through ICU.
#include "OmbryLibrary/timeline/TimelineDates.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary::TimelineDates {

std::string abbreviatedDateTime(double secondsSince2001) {
    const double unixSeconds = secondsSince2001 + HistoryEntry::unixEpochOffset;
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    if (format && std::isfinite(unixSeconds)) {
        icu::UnicodeString text;
        format->format(unixSeconds * 1000.0, text);
        std::string utf8;
        return text.toUTF8String(utf8);
    }
    const std::time_t whole =
        std::isfinite(unixSeconds) ? static_cast<std::time_t>(unixSeconds) : 0;
    std::tm parts{};
    ::gmtime_r(&whole, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

}  // namespace OmbryLibrary::TimelineDates
