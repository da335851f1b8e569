#pragma once

#include <compare>

namespace VarekAICore {

// A point in time as the platform's dates hold it: seconds, possibly with a fraction, relative to
// 2001-01-01 00:00:00 UTC.
struct AIDate {
    // 2001-01-01 00:00:00 UTC in seconds after the Unix epoch.
    static constexpr double referenceDateUnixSeconds = 978'307'200;

    double secondsSinceReferenceDate = 0;

    static AIDate fromUnixSeconds(double seconds) {
        return AIDate{seconds - referenceDateUnixSeconds};
    }
    double unixSeconds() const { return secondsSinceReferenceDate + referenceDateUnixSeconds; }

    friend bool operator==(const AIDate&, const AIDate&) = default;
    friend auto operator<=>(const AIDate&, const AIDate&) = default;
};

}  // namespace VarekAICore
