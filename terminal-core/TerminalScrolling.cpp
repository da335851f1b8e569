// Index, scrolling of the scrolling region and line insertion and deletion.
#include <algorithm>

#include "Terminal.h"

namespace zaririrovi {

// Moves the cursor down one row, or scrolls when it stands on the bottom margin inside the side
// margins. On the bottom margin but beside those margins it stays put, and below the region it
// stops at the last row. The pending wrap is dropped in each case.
Status Terminal::index() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    Status result;
    const uint16_t last = static_cast<uint16_t>(rows_ - 1);
    const bool fullWidth = region.left == 0 && region.right == cols_ - 1;
    if (cursor.y < region.top || cursor.y > region.bottom) {
        if (cursor.y < last) {
            s.cursorDown(1);
        }
    } else if (cursor.y < region.bottom) {
        s.cursorDown(1);
    } else if (cursor.x >= region.left && cursor.x <= region.right) {
        s.imagesChanged();
        if (region.top == 0 && fullWidth && (!s.noScrollback || region.bottom == 0)) {
            result = s.cursorScrollUp();
        } else if (fullWidth) {
            // Rows that cannot go through cursorScrollUp move within the region. The argument is
            // the distance between the margins: 3 for top 2 and bottom 5.
            s.scrollRegionUp(static_cast<uint16_t>(region.bottom - region.top));
        } else {
            result = scrollUp(1);
        }
    }
    // Runs after the move, so cursor.row is the row the cursor ended on. Content that ends with
    // its line falls back to output; other content marks that row as a continuation.
    if (cursor.semanticContent != SemanticContent::output) {
        if (cursor.semanticEndsAtLine) {
            cursor.semanticContent = SemanticContent::output;
            cursor.semanticEndsAtLine = false;
        } else {
            cursor.row->set_prompt_kind(PromptKind::prompt_continuation);
        }
    }
    return result;
}

// Scrolls the region without moving the cursor for the caller: position and pending wrap are saved
// first and put back even when a scroll fails.
Status Terminal::scrollUp(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const uint16_t x = cursor.x;
    const uint16_t y = cursor.y;
    const bool pendingWrap = cursor.pendingWrap;
    Status result;
    if (region.top == 0 && region.left == 0 && region.right == cols_ - 1 &&
        (!s.noScrollback || region.bottom == rows_ - 1)) {
        s.imagesChanged();
        // index() also calls cursorScrollUp only from the bottom margin.
        s.cursorAbsolute(0, region.bottom);
        // At least one pass and at most the region's height: with bottom 9, n = 50 gives 10
        // passes.
        const uint16_t times = std::max<uint16_t>(1, std::min<uint16_t>(n, region.bottom + 1));
        for (uint16_t i = 0; i < times && result.ok(); ++i) {
            result = s.cursorScrollUp();
        }
    } else {
        s.cursorAbsolute(region.left, region.top);
        deleteLines(n);
    }
    s.cursorAbsolute(x, y);
    cursor.pendingWrap = pendingWrap;
    return result;
}

void Terminal::scrollDown(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const uint16_t x = cursor.x;
    const uint16_t y = cursor.y;
    const bool pendingWrap = cursor.pendingWrap;
    // The region's top left corner passes the margin check in moveLines, wherever the cursor was.
    s.cursorAbsolute(region.left, region.top);
    insertLines(n);
    s.cursorAbsolute(x, y);
    cursor.pendingWrap = pendingWrap;
}

void Terminal::insertLines(uint16_t n) noexcept { moveLines(n, true); }

void Terminal::deleteLines(uint16_t n) noexcept { moveLines(n, false); }

// Does nothing for n = 0 or a cursor outside any margin. Otherwise the cursor ends at the left
// margin of its row.
void Terminal::moveLines(uint16_t n, bool insert) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    if (n == 0 || cursor.y < region.top || cursor.y > region.bottom || cursor.x < region.left ||
        cursor.x > region.right) {
        return;
    }
    s.imagesChanged();
    const uint16_t y = cursor.y;
    // The counter is wider than the row type, so a bottom of 65535 could not make it wrap. The
    // margins are fixed before the rotation moves cells between rows.
    for (uint32_t r = y; r <= region.bottom; ++r) {
        fixMarginWide(s.activeRow(static_cast<uint16_t>(r)));
    }
    // Deleting rotates the rows from the cursor to the bottom margin up; inserting rotates them
    // down. Rows brought in are blank with the erase blank.
    s.rotateRows(y, region.bottom, n, !insert, region.left, region.right, s.blankCell());
    s.cursorAbsolute(region.left, y);
    cursor.pendingWrap = false;
}

}  // namespace zaririrovi
