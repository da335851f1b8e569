// The time axis of the command timeline: the tick step for a zoom, where ticks fall (multiples of
// the step in local time) and their labels from a date-format skeleton in the user's locale and
// time zone. Dates are seconds since 2001-01-01 UTC.
#pragma once

#include <string>
#include <vector>

namespace OmbryLibrary::TimelineTicks {

// Ticks are at least this many points apart, except in the coarsest step.
inline constexpr double minimumSpacing = 90;

struct Step {
    double seconds = 0;
    const char* skeleton = "";  // an ICU date-format skeleton
};

// The first step that is at least minimumSpacing points wide, else the coarsest.
Step step(double secondsPerPoint);
// The time zone's offset from GMT in seconds at the date (0 when ICU cannot tell).
double localOffset(double date);
// The first tick at or before start: a multiple of the step counted in local time from 1970.
double firstTick(double start, double stepSeconds);
// The ticks from firstTick(start) while below end.
std::vector<double> ticks(double start, double end, double stepSeconds);
// The date written by the skeleton's best pattern in the user's locale.
std::string label(double date, const char* skeleton);

}  // namespace OmbryLibrary::TimelineTicks
