#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace VarekAICore {

// Wall-clock dates as internet date-times in UTC with nine fraction digits, so that a written
// date reads back exactly: "2026-12-16T20:08:32.123456789Z".
std::string internetDateTime(std::chrono::system_clock::time_point date);
// Reads the form above with 0 to 9 fraction digits and "Z" or "+00:00"; nothing otherwise.
std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text);

}  // namespace VarekAICore
