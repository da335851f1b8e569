// The cursor's shape (DECSCUSR) and its character attributes (SGR).
#include "base/CoreLog.h"
#include "terminal/SgrStyle.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Style 0 falls back to the configured shape and blink. From 1 to 6 the values come in pairs per
// shape, the odd one blinking: 3 is a blinking underline, 4 a steady one. The shape goes to the
// active screen's cursor, the blink to the modes.
void Terminal::setCursorStyle(uint8_t style) noexcept {
    cursorDefaults.styleIsDefault = style == 0;
    CursorShape shape = cursorDefaults.shape;
    bool blinking = ModeState::cursorBlinkingFor(cursorDefaults.blink);
    switch (style) {
        case 1:
        case 2:
            shape = CursorShape::block;
            break;
        case 3:
        case 4:
            shape = CursorShape::underline;
            break;
        case 5:
        case 6:
            shape = CursorShape::bar;
            break;
        default:
            break;
    }
    if (style != 0) {
        blinking = style % 2 == 1;
    }
    modes.set(Mode::cursorBlinking, blinking);
    screen().cursor().shape = shape;
}

Status Terminal::setAttributes(const CsiParameters& parameters) noexcept {
    const Style previous = screen().cursor().style;
    return commitCursorStyle(previous, applySgrAttributes(previous, parameters));
}

Status Terminal::setPaletteColours(PaletteColours colours) noexcept {
    const Style previous = screen().cursor().style;
    Style next = previous;
    // A negative component leaves that colour as it was in the previous style.
    if (colours.foreground >= 0) {
        next.set_fg_color(StyleColor::palette(static_cast<uint8_t>(colours.foreground)));
    }
    if (colours.background >= 0) {
        next.set_bg_color(StyleColor::palette(static_cast<uint8_t>(colours.background)));
    }
    return commitCursorStyle(previous, next);
}

// On failure the previous style is set again and, if that fails too, the default Style is tried.
// The caller gets the first error in both cases. An unchanged style returns before the screen is
// touched.
Status Terminal::commitCursorStyle(const Style& previous, const Style& next) noexcept {
    if (next == previous) {
        return Status::success();
    }
    Screen& s = screen();
    Status committed = s.setCursorStyle(next);
    if (committed) {
        return committed;
    }
    if (Status restored = s.setCursorStyle(previous); !restored) {
        logMessage(LogLevel::warning, LogScope::screen,
                   "commitStyle error restoring old style after failure err=", restored.error());
        (void)s.setCursorStyle(Style{});
    }
    return committed;
}

}  // namespace zaririrovi
