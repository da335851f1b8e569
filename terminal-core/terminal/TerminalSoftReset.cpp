// The soft terminal reset (DECSTR).
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// The modes a soft reset returns to their defaults; every other mode keeps its value.
constexpr Mode softResetModes[] = {
    Mode::keyboardLocked,   Mode::insert,           Mode::applicationCursorKeys,
    Mode::origin,           Mode::autowrap,         Mode::cursorVisible,
    Mode::reverseWraparound, Mode::applicationKeypad, Mode::leftRightMargins,
    Mode::extendedReverseWraparound,
};

}  // namespace

// Resets settings without erasing text or moving the cursor. Style, character sets, protection and
// the saved cursor are reset on the active screen only.
void Terminal::softReset() noexcept {
    for (Mode mode : softResetModes) {
        modes.restoreDefault(mode);
    }
    region = ScrollingRegion::full(rows_, cols_);

    Screen& s = screen();
    (void)s.setCursorStyle(Style{});
    s.cursor().protectedCells = false;
    s.charsets = CharsetState{};
    s.protection = ProtectionMode::off;
    // A later restoreCursor without a new save therefore applies the defaults.
    s.savedCursor.reset();
    activeStatusDisplay = 0;

    flags.setChecksumSetting(cursorDefaults.checksumSetting);
    inputReporting.modifyOtherKeysLevel2 = false;

    cursorDefaults.styleIsDefault = true;
    // Blinking is taken from the cursor defaults, which is why cursorBlinking is not in the mode
    // list above.
    modes.set(Mode::cursorBlinking, ModeState::cursorBlinkingFor(cursorDefaults.blink));
    s.cursor().shape = cursorDefaults.shape;

    // The change flag is raised only if the palette really had changes, so an unchanged palette is
    // not reported.
    if (colors.palette.hasChanges()) {
        colors.palette.restoreDefaults();
        flags.set(TerminalFlags::colorsChangedBit, true);
    }
}

}  // namespace zaririrovi
