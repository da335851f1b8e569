// The focus reports a program receives while it has focus reporting (mode 1004) on.
#pragma once

#include <cstdint>
#include <string_view>

namespace zaririrovi {

enum class FocusEvent : uint32_t { Gained = 0, Lost = 1 };

// ESC [I when the terminal gains focus, ESC [O when it loses it.
constexpr std::string_view focusReport(FocusEvent event) {
    return event == FocusEvent::Gained ? std::string_view("\x1b[I") : std::string_view("\x1b[O");
}

}  // namespace zaririrovi
