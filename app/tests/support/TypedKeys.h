// Keys as a person types them, sent as X key events (xdotool) to whatever has the keyboard.
#pragma once

#include <QString>

#include "app/tests/support/WindowManager.h"  // xdotool

namespace Ombry::Testing {

// One key or combination in xdotool's names ("ctrl+shift+t", "Return").
inline void press(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

// The text typed, then Return.
inline void typeLine(const QString& line) {
    xdotool({"type", "--clearmodifiers", "--delay", "5", line});
    press("Return");
}

}  // namespace Ombry::Testing
