// Dates as the timeline writes them for people, in the user's locale and time zone.
#pragma once

#include <string>

namespace OmbryLibrary::TimelineDates {

// An abbreviated date with a short time ("Dec 18, 2026, 6:41 AM" in English); the date is seconds
// since 2001-01-01 UTC. ISO 8601 in UTC when ICU cannot format.
std::string abbreviatedDateTime(double secondsSince2001);
// The same date with the standard (medium) time, seconds included.
std::string abbreviatedDateStandardTime(double secondsSince2001);

}  // namespace OmbryLibrary::TimelineDates
