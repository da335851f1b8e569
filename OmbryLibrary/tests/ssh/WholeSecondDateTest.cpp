/*
 * Checks that time points are written as UTC text in whole seconds and that such text is read
 * back, with malformed or impossible dates giving no value.
 */
#include "OmbryLibrary/ssh/WholeSecondDate.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono;
using OmbryLibrary::parseWholeSecondDate;
using OmbryLibrary::wholeSecondDate;

namespace {

const system_clock::time_point march1 = sys_days(year(2026) / 3 / 1) + hours(9) + minutes(30);

TEST(WholeSecondDate, WritesWholeSecondsInUTC) {
    EXPECT_EQ(wholeSecondDate(march1 + milliseconds(999)), "2026-03-01T09:30:00Z");
    // Fractions round down, not toward zero: one millisecond before the epoch belongs to second 59
    // of 1969, where truncation would give 1970-01-01T00:00:00Z.
    EXPECT_EQ(wholeSecondDate(system_clock::time_point{} - milliseconds(1)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(OmbryLibrary::compactWholeSecondDate(march1), "20260301T093000Z");
}

TEST(WholeSecondDate, Reads) {
    struct Case {
        std::string text;
        std::optional<system_clock::time_point> date;
    };
    // The offset is subtracted to reach UTC: 11:30 at +02:00 and 04:00 at -05:30 are both 09:30. A
    // fraction is refused even when it is zero.
    const Case cases[] = {
        {"2026-03-01T09:30:00Z", march1},
        {"2026-03-01T11:30:00+02:00", march1},
        {"2026-03-01T04:00:00-05:30", march1},
        {"2026-03-01T09:30:00+00:00", march1},
        {"2026-03-01T09:30:00.5Z", std::nullopt},
        {"2026-03-01T09:30:00.000Z", std::nullopt},
        {"2026-03-01T09:30:00", std::nullopt},
        {"2026-03-01T09:30:00+2:00", std::nullopt},
        {"2026-03-01T09:30:00+24:00", std::nullopt},
        {"2026-03-01T09:30:00+0a:00", std::nullopt},
        {"2026-02-30T09:30:00Z", std::nullopt},
        {"2026-03-01 09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWholeSecondDate(c.text), c.date) << c.text;
}

}  // namespace
