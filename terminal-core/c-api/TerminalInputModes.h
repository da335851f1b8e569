// What the key and mouse encoders copy from a terminal, as plain values (the encoders' own
// headers and the terminal's are kept apart).
#pragma once

#include <cstdint>

struct TesseltTerminalObject;

namespace zaririrovi {

struct TerminalInputModes {
    bool cursorKeyApplication = false;    // mode 1
    bool keypadApplication = false;       // mode 66
    bool backarrowSendsBackspace = false; // mode 67
    bool altNumLockModifiers = false;     // mode 1035
    bool metaSendsEscape = false;         // mode 1036
    bool modifyOtherKeys2 = false;
    uint8_t kittyFlags = 0;               // the active screen's current entry
    int32_t mouseTracking = 0;            // 0 none, 1 X10, 2 normal, 3 button, 4 any
    int32_t mouseFormat = 0;              // 0 X10, 1 UTF-8, 2 SGR, 3 urxvt, 4 SGR pixels
};

TerminalInputModes terminalInputModes(TesseltTerminalObject& terminal) noexcept;

}  // namespace zaririrovi
