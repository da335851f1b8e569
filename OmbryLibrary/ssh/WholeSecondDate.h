// Dates of the SSH JSON files: ISO 8601 date-times in UTC to the whole second,
// "2026-03-01T09:30:00Z". Reading also takes a zone offset ("+02:00"); a date with a fraction of
// a second is not read.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

// The date cut down to its second.
std::string wholeSecondDate(std::chrono::system_clock::time_point date);
// The same without separators, for file names: "20260301T093000Z".
std::string compactWholeSecondDate(std::chrono::system_clock::time_point date);
std::optional<std::chrono::system_clock::time_point> parseWholeSecondDate(std::string_view text);

}  // namespace OmbryLibrary
