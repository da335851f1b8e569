// Cursor and screen operations of the C0 controls and ESC sequences: backspace, carriage
// return, tabs and tab stops, back/forward/reverse index and the screen alignment pattern.
#include <algorithm>

#include "terminal/Terminal.h"

namespace zaririrovi {

// A cursor left of the left margin goes to column 0 unless origin mode is on. With that margin at
// 5 and origin mode off, column 9 leads to 5 and column 3 to 0.
void Terminal::carriageReturn() noexcept {
    ScreenCursor& cursor = screen().cursor();
    cursor.pendingWrap = false;
    const bool toMargin = modes.get(Mode::origin) || cursor.x >= region.left;
    setCursorColumn(toMargin ? region.left : 0);
}

void Terminal::tabSet() noexcept { tabstops.set(screen().cursor().x); }

void Terminal::resetTabStops() noexcept { tabstops.resetToDefault(); }

void Terminal::clearTabStopAtCursor() noexcept { tabstops.unset(screen().cursor().x); }

void Terminal::clearAllTabStops() noexcept { tabstops.clearAll(); }

// With no stop ahead, or one beyond the right margin, the cursor lands on that margin. Once it is
// there or further right the loop returns, so a large n costs no extra turns.
void Terminal::horizontalTab(uint16_t n) noexcept {
    ScreenCursor& cursor = screen().cursor();
    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t start = cursor.x;
        if (start >= region.right) return;
        const uint16_t x = std::min(tabstops.nextStop(start).value_or(region.right), region.right);
        setCursorColumn(x);
    }
}

// A count of 0 moves one column. The bound is the left margin, or column 0 when the cursor starts
// left of that margin. Wrapping back onto other rows needs autowrap together with one of the two
// reverse wrap modes.
void Terminal::cursorLeft(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    int count = std::max<int>(n, 1);
    const uint16_t bound = cursor.x >= region.left ? region.left : 0;
    const bool reverse = modes.get(Mode::reverseWraparound);
    const bool extended = modes.get(Mode::extendedReverseWraparound);
    if (!modes.get(Mode::autowrap) || (!reverse && !extended)) {
        cursor.pendingWrap = false;
        setCursorColumn(static_cast<uint16_t>(cursor.x - std::min<int>(count, cursor.x - bound)));
        return;
    }
    // A pending wrap takes up one step by itself, so a count of 1 drops the flag and moves
    // nothing.
    if (cursor.pendingWrap) {
        cursor.pendingWrap = false;
        if (--count == 0) return;
    }
    // Without the extended mode there is no row to go back to from here. A cursor above the top
    // margin row is put on that row in the same column.
    if (!extended && cursor.x == bound) {
        if (cursor.y <= region.top) {
            s.cursorAbsolute(cursor.x, region.top);
            return;
        }
    }
    while (true) {
        const int room = cursor.x - bound;
        const int k = std::min(count, room);
        setCursorColumn(static_cast<uint16_t>(cursor.x - k));
        if (count <= room) return;
        if (extended) {
            // The extended mode goes round from the top margin row to the bottom one and climbs
            // without asking for a soft wrap.
            if (cursor.y == region.top) {
                s.cursorAbsolute(region.right, region.bottom);
            } else if (cursor.y == 0) {
                return;
            } else {
                s.cursorAbsolute(region.right, static_cast<uint16_t>(cursor.y - 1));
            }
        } else {
            if (cursor.y == region.top || cursor.y == 0) return;
            const Screen::RowRef above = s.activeRow(static_cast<uint16_t>(cursor.y - 1));
            if (!above.row().soft_wrapped()) return;
            s.cursorAbsolute(region.right, static_cast<uint16_t>(cursor.y - 1));
        }
        // Pays for the k columns and for the step onto the other row. With count 5 at column 2 and
        // bound 0, two columns and one wrap leave 2, which are then taken leftwards from the right
        // margin.
        count -= k + 1;
    }
}

void Terminal::backIndex() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    if (cursor.x == region.left && cursor.x <= region.right) {
        if (cursor.y < region.top || cursor.y > region.bottom) return;
        const uint16_t x = cursor.x;
        const uint16_t y = cursor.y;
        // insertBlanks works at the cursor, so the cursor visits each row of the region and is put
        // back afterwards.
        for (uint16_t row = region.top; row <= region.bottom; ++row) {
            s.cursorAbsolute(x, row);
            insertBlanks(1);
        }
        s.cursorAbsolute(x, y);
        return;
    }
    if (cursor.x != region.left && cursor.x > 0) {
        setCursorColumn(static_cast<uint16_t>(cursor.x - 1));
    }
}

void Terminal::forwardIndex() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    // On the right margin the cursor stays and the region's content moves left instead: deleting
    // one cell at each row's left margin opens a blank at the right one. Outside the region's rows
    // nothing moves.
    if (cursor.x == region.right) {
        const uint16_t x = cursor.x;
        const uint16_t y = cursor.y;
        const bool inside = region.left <= region.right && y >= region.top && y <= region.bottom;
        if (inside) {
            for (uint16_t row = region.top; row <= region.bottom; ++row) {
                s.cursorAbsolute(region.left, row);
                deleteChars(1);
            }
        }
        s.cursorAbsolute(x, y);
        return;
    }
    if (cursor.x + 1 < cols_) setCursorColumn(static_cast<uint16_t>(cursor.x + 1));
}

void Terminal::reverseIndex() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    if (cursor.y == region.top && cursor.x >= region.left && cursor.x <= region.right) {
        scrollDown(1);
        return;
    }
    // Cursor up one: a cursor on the top margin row stays; above it, row 0 is the limit.
    if (cursor.y == region.top || cursor.y == 0) {
        cursor.pendingWrap = false;
        return;
    }
    cursor.pendingWrap = false;
    s.cursorAbsolute(cursor.x, static_cast<uint16_t>(cursor.y - 1));
}

Status Terminal::screenAlignment() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    // The pattern keeps the cursor's colours only.
    const Style saved = cursor.style;
    cursor.style.words[1] = 0;
    // Applied before the region, origin mode or any cell changes, so a failure only has to give
    // the cursor its old style back.
    if (Status applied = s.applyCursorStyle(); !applied) {
        cursor.style = saved;
        return applied;
    }
    region = ScrollingRegion::full(rows_, cols_);
    modes.set(Mode::origin, false);
    cursor.pendingWrap = false;
    s.cursorAbsolute(0, 0);
    // The fill below overwrites raw cells and releases nothing, so the old content has to be
    // erased first.
    s.eraseRows(0, std::nullopt, false);
    while (true) {
        // The style id is the cursor page's own: moving into another page registers the
        // pattern's style there under that page's id.
        const uint64_t fill =
            Cell::text('E').raw | (uint64_t{cursor.styleId} << Cell::styleIdShift);
        Row& row = *cursor.row;
        Cell* cells = s.activeRow(cursor.y).cells();
        for (uint16_t x = 0; x < cols_; ++x) cells[x].raw = fill;
        if (cursor.styleId != 0) {
            // The raw writes bypass the style counts, so the row's cols_ uses are added in one go;
            // style id 0 is not counted.
            cursor.pin->node->access().useStyle(cursor.styleId, cols_);
            row.set_has_styles(true);
        }
        row.set_dirty(true);
        row.set_known_blank(false);
        if (cursor.y + 1 >= rows_) break;
        s.cursorDown(1);
    }
    s.cursorAbsolute(0, 0);
    return Status::success();
}

}  // namespace zaririrovi
