// How a pane draws its cursor beside what the terminal says of it: a pane without the keyboard
// shows a hollow block that does not blink, and a blinking cursor is left out in its off phase.
#pragma once

namespace TermRender {

struct CursorLook {
    bool focused = true;
    bool blinkOff = false;
    friend bool operator==(const CursorLook&, const CursorLook&) = default;
};

}  // namespace TermRender
