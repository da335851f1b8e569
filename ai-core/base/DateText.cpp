/*
 * Converts between system_clock time points and UTC date-time text by calendar arithmetic alone,
 * without a locale or time zone lookup. Writing splits the nanoseconds since the epoch into days
 * and a time of day; parsing checks fixed columns, then the fraction and zone, and adds the parts
 * up again.
 */
#include "ai-core/base/DateText.h"

#include <fmt/format.h>

#include <charconv>

namespace VarekAICore {

using namespace std::chrono;

std::string internetDateTime(system_clock::time_point date) {
    auto nanos = duration_cast<nanoseconds>(date.time_since_epoch());
    // floor keeps the rest within one day before 1970 too: -1 ns gives day -1 and
    // 23:59:59.999999999, where duration_cast would give day 0 and a negative rest.
    auto days = floor<std::chrono::days>(nanos);
    year_month_day ymd{sys_days(days)};
    auto rest = nanos - days;
    auto h = duration_cast<hours>(rest);
    auto m = duration_cast<minutes>(rest - h);
    auto s = duration_cast<seconds>(rest - h - m);
    auto f = (rest - h - m - s).count();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:09}Z", int(ymd.year()),
                       unsigned(ymd.month()), unsigned(ymd.day()), h.count(), m.count(), s.count(),
                       f);
}

std::optional<system_clock::time_point> parseInternetDateTime(std::string_view text) {
    auto number = [&](std::size_t at, std::size_t width, int& out) {
        if (at + width > text.size()) return false;
        for (std::size_t i = at; i < at + width; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        std::from_chars(text.data() + at, text.data() + at + width, out);
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The shortest form, with "Z" and no fraction, has 20 characters; testing the size first keeps
    // the fixed indexes in bounds.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) ||
        !number(14, 2, mi) || !number(17, 2, s))
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t digits = 0;
        // A tenth digit is left over for the zone comparison, which then fails.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9) {
            fraction = fraction * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        // Scales to nanoseconds: ".5" reads as 5 and becomes 500000000.
        for (; digits < 9; ++digits) fraction *= 10;
    }
    std::string_view zone = text.substr(at);
    if (zone != "Z" && zone != "+00:00") return std::nullopt;
    year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    // ok() refuses dates such as February 30. Second 60 passes and rolls over, so 23:59:60 becomes
    // midnight of the next day.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    auto since = sys_days(ymd).time_since_epoch() + hours(h) + minutes(mi) + seconds(s) +
                 nanoseconds(fraction);
    return system_clock::time_point(duration_cast<system_clock::duration>(since));
}

}  // namespace VarekAICore
