/*
 * Applies mode changes to the terminal: the mode bit is stored first, then the side effect that
 * belongs to it runs. Column switching, screen switching and cursor saving can report a failure;
 * the other modes only adjust the margins, the cursor position or the mouse settings. Switching
 * screens moves the active pointer and key together, creates the alternate screen on first use,
 * and passes the character sets on. The order of saving, erasing, switching and restoring matters
 * there, because those steps work on whichever screen is active at that moment.
 */
#include "base/CoreLog.h"
#include "screen/ScreenSelectionClear.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// The caller passes just the four tracking modes, so the default branch stands for
// mouseAnyTracking.
MouseTracking trackingOf(Mode mode) noexcept {
    switch (mode) {
        case Mode::mouseX10:
            return MouseTracking::x10;
        case Mode::mouseNormalTracking:
            return MouseTracking::normal;
        case Mode::mouseButtonTracking:
            return MouseTracking::buttonEvent;
        default:
            return MouseTracking::anyEvent;
    }
}

// As with trackingOf, the default branch covers the one format mode left, mouseSgrPixelsFormat.
MouseFormat formatOf(Mode mode) noexcept {
    switch (mode) {
        case Mode::mouseUtf8Format:
            return MouseFormat::utf8;
        case Mode::mouseSgrFormat:
            return MouseFormat::sgr;
        case Mode::mouseUrxvtFormat:
            return MouseFormat::urxvt;
        default:
            return MouseFormat::sgrPixels;
    }
}

}  // namespace

Status Terminal::setMode(Mode mode, bool enabled) noexcept {
    // Stored before the side effects, so that a helper can still overrule it: switchColumns clears
    // the columns132 bit again when switching is not allowed.
    modes.set(mode, enabled);
    switch (mode) {
        case Mode::columns132:
            return switchColumns(enabled);
        case Mode::origin:
            setCursorPos(1, 1);
            break;
        case Mode::mouseX10:
        case Mode::mouseNormalTracking:
        case Mode::mouseButtonTracking:
        case Mode::mouseAnyTracking:
            // One setting beside the bits: the last mode set or reset decides it.
            inputReporting.mouseTracking = enabled ? trackingOf(mode) : MouseTracking::none;
            break;
        case Mode::mouseUtf8Format:
        case Mode::mouseSgrFormat:
        case Mode::mouseUrxvtFormat:
        case Mode::mouseSgrPixelsFormat:
            // Resetting any one of the four formats goes back to x10, even if the bit of another
            // format is still set.
            inputReporting.mouseFormat = enabled ? formatOf(mode) : MouseFormat::x10;
            break;
        case Mode::leftRightMargins:
            // Turning the mode off widens the region to all columns. Without this the old margins
            // would stay in force while setLeftAndRightMargin refuses to change them. Turning it
            // on leaves the region alone.
            if (!enabled) {
                region.left = 0;
                region.right = static_cast<uint16_t>(cols_ - 1);
            }
            break;
        case Mode::alternateScreenLegacy:
            return switchScreen(ScreenSwitchKind::mode47, enabled);
        case Mode::alternateScreen:
            return switchScreen(ScreenSwitchKind::mode1047, enabled);
        case Mode::alternateScreenSaveClear:
            return switchScreen(ScreenSwitchKind::mode1049, enabled);
        case Mode::saveRestoreCursor:
            return enabled ? saveCursor() : restoreCursor();
        default:
            break;
    }
    return Status::success();
}

// When the host sizes the grid, the stored bit only tells what was asked for, so the answer comes
// from the real width: after a request for 132 columns on a grid still 80 wide, this returns
// false.
bool Terminal::reportedMode(Mode mode) const noexcept {
    if (mode == Mode::columns132 && !columnSwitchResizes) return cols_ == 132;
    return modes.get(mode);
}

Status Terminal::switchColumns(bool wide) noexcept {
    if (!modes.get(Mode::allowColumnSwitch)) {
        // Refused silently while 80/132 switching is not allowed.
        modes.set(Mode::columns132, false);
        return Status::success();
    }
    if (!columnSwitchResizes) {
        // The host sizes the grid; the margins go back to the whole screen as a resize would.
        region = ScrollingRegion::full(rows_, cols_);
    } else if (Status resized = resize(wide ? 132 : 80, rows_); !resized) {
        return resized;
    }
    // Erasing and homing follow on both paths, even when the width did not change, but not after a
    // failed resize, which has returned above.
    eraseDisplay(EraseDisplayMode::complete, false);
    setCursorPos(1, 1);
    return Status::success();
}

// All three kinds change the active screen and differ in what surrounds that. mode47 adds nothing,
// mode1047 erases the alternate screen on leaving it, and mode1049 saves the cursor and erases on
// entering, then restores the cursor on leaving.
Status Terminal::switchScreen(ScreenSwitchKind kind, bool enabled) noexcept {
    const bool saveAndClear = kind == ScreenSwitchKind::mode1049;
    // Must precede the switch: saveCursor writes to the active screen, so coming from the primary
    // the cursor is kept there, where leaving will look for it.
    if (saveAndClear && enabled) {
        (void)saveCursor();
    }
    // Done while the alternate screen is still active; after the switch the erase would hit the
    // primary.
    if (kind == ScreenSwitchKind::mode1047 && !enabled && activeKey_ == 1) {
        eraseDisplay(EraseDisplayMode::complete, false);
    }
    const uint32_t targetKey = enabled ? 1 : 0;
    // Already on the wanted screen, so there is nothing to switch or copy, yet mode1049 still
    // erases or restores as asked.
    if (activeKey_ == targetKey) {
        if (saveAndClear) {
            if (enabled) {
                eraseDisplay(EraseDisplayMode::complete, false);
            } else {
                (void)restoreCursor();
            }
        }
        return Status::success();
    }

    Screen& previous = *active_;
    previous.endHyperlink();
    if (screens_[targetKey] == nullptr) {
        // Only the alternate screen is ever missing; it keeps no scrollback.
        const ScreenOptions options = alternateScreenOptions(*screens_[0]);
        // Made before the active pointer and key change, so a failed allocation returns with the
        // previous screen still active.
        Result<Screen*> made = makeScreen(options);
        if (!made) {
            return made.error();
        }
        screens_[targetKey] = *made;
    }
    Screen& target = *screens_[targetKey];
    target.charsets = previous.charsets;
    clearSelection(target);
    ImageStorage::noteScreenSwitch(target.images(), previous.images());
    flags.set(TerminalFlags::screenChangedBit, true);
    active_ = &target;
    activeKey_ = targetKey;

    // restoreCursor reads the slot of the active screen, hence its place after the switch. The
    // restored cursor takes the place of the copy made for the other cases.
    if (saveAndClear && !enabled) {
        (void)restoreCursor();
        return Status::success();
    }
    if (saveAndClear) {
        eraseDisplay(EraseDisplayMode::complete, false);
    }
    copyCursor(previous, target);
    return Status::success();
}

// Makes the cursor of one screen continue on the other. A failure is logged and not returned, so
// the screen switch stands either way.
void Terminal::copyCursor(const Screen& from, Screen& to) noexcept {
    to.endHyperlink();
    ScreenCursor& cursor = to.cursor();
    // The fields that go with the cursor; position, page pin and style id stay the screen's own.
    const auto carry = [](ScreenCursor& into, const ScreenCursor& source) {
        into.style = source.style;
        into.shape = source.shape;
        into.pendingWrap = source.pendingWrap;
        into.protectedCells = source.protectedCells;
        into.semanticContent = source.semanticContent;
        into.semanticEndsAtLine = source.semanticEndsAtLine;
        into.nextImplicitHyperlinkId = source.nextImplicitHyperlinkId;
    };
    // Taken before anything is overwritten, so that a failed style commit can be rolled back,
    // promptSeen included.
    const ScreenCursor before = cursor;
    const bool promptSeenBefore = to.promptSeen;
    const ScreenCursor& source = from.cursor();
    carry(cursor, source);
    if (source.semanticContent != SemanticContent::output) {
        to.promptSeen = true;
    }
    if (Status committed = to.applyCursorStyle(); !committed) {
        // The failed commit released the old style: put the record back and register it again.
        carry(cursor, before);
        to.promptSeen = promptSeenBefore;
        (void)to.applyCursorStyle();
        logMessage(LogLevel::warning, LogScope::terminal,
                   "cursor copy failed entering alt screen err=", committed.error());
        return;
    }
    // Reached only when the style was committed; after a failure the target keeps its own cursor
    // position.
    to.cursorAbsolute(source.x, source.y);
}

}  // namespace zaririrovi
