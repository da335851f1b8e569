#pragma once

#include <cstdint>
#include <optional>

#include "screen/CursorShape.h"

namespace zaririrovi {

// The host's cursor defaults kept in the terminal, and whether the cursor style follows them.
// While it does (after creation and after soft and full reset, until a program picks a style
// other than 0 with DECSCUSR), changing a default applies at once: the shape to the active
// cursor, the blink to mode 12 (ModeState::cursorBlinkingFor).
struct CursorDefaults {
    bool styleIsDefault = true;
    CursorShape shape = CursorShape::block;
    std::optional<bool> blink = false;
    // The default of the five-bit setting of the flags word (TerminalFlags), below 32.
    uint8_t checksumSetting = 0;

    friend bool operator==(const CursorDefaults&, const CursorDefaults&) = default;
};

}  // namespace zaririrovi
