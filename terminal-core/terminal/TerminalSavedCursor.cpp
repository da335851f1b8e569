// DECSC and DECRC: the cursor saved on the active screen and restored from it.
#include <algorithm>

#include "base/CoreLog.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Each screen has one slot, and a second save overwrites the first. Origin mode belongs to the
// whole terminal but is saved along with the screen's cursor.
Status Terminal::saveCursor() noexcept {
    Screen& s = screen();
    const ScreenCursor& cursor = s.cursor();
    s.savedCursor = SavedCursor{
        .style = cursor.style,
        .charsets = s.charsets,
        .x = cursor.x,
        .y = cursor.y,
        .pendingWrap = cursor.pendingWrap,
        .protectedCells = cursor.protectedCells,
        .origin = modes.get(Mode::origin),
    };
    return Status::success();
}

Status Terminal::restoreCursor() noexcept {
    Screen& s = screen();
    // With nothing saved, a default SavedCursor is applied. The slot is only read, so the same
    // save can be restored repeatedly.
    const SavedCursor saved = s.savedCursor.value_or(SavedCursor{});
    if (Status applied = s.setCursorStyle(saved.style); !applied) {
        logMessage(LogLevel::warning, "terminal", "restoreCursor error updating style err=",
                   applied.error());
        (void)s.setCursorStyle(Style{});  // the default style needs no room in the page
    }
    s.charsets = saved.charsets;
    modes.set(Mode::origin, saved.origin);
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = saved.pendingWrap;
    cursor.protectedCells = saved.protectedCells;
    // The grid may have shrunk since the save, so the position is clamped: x 131 on an 80-column
    // screen becomes 79.
    s.cursorAbsolute(std::min<uint16_t>(saved.x, static_cast<uint16_t>(s.cols() - 1)),
                     std::min<uint16_t>(saved.y, static_cast<uint16_t>(s.rows() - 1)));
    return Status::success();
}

}  // namespace zaririrovi
