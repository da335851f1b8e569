// The scope words of the search's log lines.
#pragma once

#include <string_view>

namespace zaririrovi::SearchLogScope {
inline constexpr std::string_view window = "search_window";
inline constexpr std::string_view screen = "search_screen";
inline constexpr std::string_view terminal = "search_terminal";
}  // namespace zaririrovi::SearchLogScope
