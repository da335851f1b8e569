// The focus reports a program receives while it has focus reporting (mode 1004) on.
#pragma once

#include <cstdint>
#include <string_view>

namespace zaririrovi {

enum class FocusEvent : uint32_t { gained = 0, lost = 1 };

// ESC [I when the terminal gains focus, ESC [O when it loses it.
constexpr std::string_view focusReport(FocusEvent event) {
    return event == FocusEvent::gained ? std::string_view("\x1b[I") : std::string_view("\x1b[O");
}

}  // namespace zaririrovi
