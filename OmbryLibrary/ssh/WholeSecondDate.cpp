// Whole-second UTC dates.
#include "OmbryLibrary/ssh/WholeSecondDate.h"

#include "ai-core/base/DateText.h"

#include <fmt/format.h>

namespace OmbryLibrary {

namespace {

// The date's fields to the second; the pattern receives year, month, day, hour, minute, second.
std::string formatted(std::chrono::system_clock::time_point date, fmt::format_string<int, unsigned, unsigned, long, long, long> pattern) {
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970: half a second before the epoch becomes
    // 23:59:59 on 1969-12-31. A cast would round towards zero and give midnight of the next day.
    const auto secondsSinceEpoch = floor<seconds>(date.time_since_epoch());
    const auto days = floor<std::chrono::days>(secondsSinceEpoch);
    const year_month_day ymd{sys_days(days)};
    // Since days was floored as well, the remainder lies between 0 and 86399 seconds and splits
    // into valid clock fields.
    const hh_mm_ss<seconds> time(secondsSinceEpoch - days);
    return fmt::format(pattern, int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                       static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                       static_cast<long>(time.seconds().count()));
}

}  // namespace

std::string wholeSecondDate(std::chrono::system_clock::time_point date) {
    return formatted(date, "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z");
}

std::string compactWholeSecondDate(std::chrono::system_clock::time_point date) {
    return formatted(date, "{:04}{:02}{:02}T{:02}{:02}{:02}Z");
}

std::optional<std::chrono::system_clock::time_point> parseWholeSecondDate(std::string_view text) {
    // Refused here, before either parsing path, so a fraction is turned down with or without an
    // offset.
    if (text.find('.') != std::string_view::npos) return std::nullopt;
    // A zone offset other than UTC: "+02:00" or "-05:30".
    constexpr std::size_t offsetAt = 19;
    // "2026-03-01T09:30:00" takes 19 characters, so the sign stands at index 19 and the full text
    // has 25. Other shapes, such as a closing "Z", go to the parser at the end.
    if (text.size() == offsetAt + 6 && (text[offsetAt] == '+' || text[offsetAt] == '-') && text[offsetAt + 3] == ':') {
        const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1; };
        const int digits[] = {digit(offsetAt + 1), digit(offsetAt + 2), digit(offsetAt + 4), digit(offsetAt + 5)};
        for (int d : digits)
            if (d < 0) return std::nullopt;
        const int offsetHours = digits[0] * 10 + digits[1];
        const int offsetMinutes = digits[2] * 10 + digits[3];
        if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        // The local time is first read as though it were UTC; the offset is applied afterwards.
        const auto local = VarekAICore::parseInternetDateTime(std::string(text.substr(0, offsetAt)) + "Z");
        if (!local) return std::nullopt;
        const auto offset = std::chrono::hours(offsetHours) + std::chrono::minutes(offsetMinutes);
        // A zone ahead of UTC reaches a given clock time earlier, hence the subtraction:
        // 09:30:00+02:00 is 07:30:00 UTC, and 09:30:00-05:30 is 15:00:00 UTC.
        return text[offsetAt] == '+' ? *local - offset : *local + offset;
    }
    return VarekAICore::parseInternetDateTime(text);
}

}  // namespace OmbryLibrary
