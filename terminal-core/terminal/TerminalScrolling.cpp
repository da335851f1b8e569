// Index, scrolling of the scrolling region and line insertion and deletion.
#include <algorithm>

#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// The rows a region scroll of n lines moves its content by: at most the region's height.
int32_t regionShift(uint16_t n, const ScrollingRegion& region) noexcept {
    // For a region from row 4 to row 23 the height is 20, so n of 100 gives 20 and n of 3 gives 3.
    // The signed result lets scrollUp negate it.
    return std::min<int32_t>(n, region.bottom - region.top + 1);
}

}  // namespace

// Works out how image placements follow a scroll: a negative delta is up, a positive one down.
// Callers collect before the rows move and apply the result afterwards.
PlacementMoves Terminal::collectPlacementMoves(int32_t delta, bool keepOutside) noexcept {
    Screen& s = screen();
    if (s.images().placementCount() == 0) {
        return PlacementMoves{};
    }
    return s.images().adjustPlacementsForScroll(general_, s.pages(), imageGrid(), region, delta,
                                                keepOutside);
}

// Moves the cursor down one row, or scrolls when it stands on the bottom margin. Outside the
// region's rows it just moves and stops at the last row. On the bottom margin but left or right of
// the side margins, it neither moves nor scrolls.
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
        s.imagesMoved();
        // This path needs a full-width region starting at row 0, plus either scrollback or a
        // region of a single row. Here cursorScrollUp can fail, and its status is returned.
        if (region.top == 0 && fullWidth && (!s.noScrollback || region.bottom == 0)) {
            PlacementMoves moves = collectPlacementMoves(-1, false);
            result = s.cursorScrollUp();
            moves.apply(s.pages());
        } else if (fullWidth) {
            // Rows scroll inside the region only. The count passed is the height less one: a
            // region from row 2 to row 10 passes 8.
            PlacementMoves moves = collectPlacementMoves(-1, true);
            s.scrollRegionUp(static_cast<uint16_t>(region.bottom - region.top));
            moves.apply(s.pages());
        } else {
            // With side margins, scrollUp collects and applies the placement moves itself, so none
            // are collected here.
            result = scrollUp(1);
        }
    }
    // Runs after the move, so it concerns the row the cursor is on now. Content that ends with the
    // line turns back into output; other prompt or input content marks the row as a continuation.
    if (cursor.semanticContent != SemanticContent::output) {
        if (cursor.semanticEndsAtLine) {
            cursor.semanticContent = SemanticContent::output;
            cursor.semanticEndsAtLine = false;
        } else {
            cursor.row->set_prompt_kind(PromptKind::promptContinuation);
        }
    }
    return result;
}

// Scrolls the region while the cursor appears to stay put: it is moved to do the work, then its
// position and pending wrap are put back.
Status Terminal::scrollUp(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const uint16_t x = cursor.x;
    const uint16_t y = cursor.y;
    const bool pendingWrap = cursor.pendingWrap;
    Status result;
    const bool wholeScreen = region.top == 0 && region.left == 0 && region.right == cols_ - 1 &&
                             (!s.noScrollback || region.bottom == rows_ - 1);
    PlacementMoves moves = collectPlacementMoves(-regionShift(n, region), !wholeScreen);
    if (wholeScreen) {
        s.imagesMoved();
        s.cursorAbsolute(0, region.bottom);
        // Capped at the number of rows from the top to the bottom margin: with bottom 23, n of 100
        // gives 24 rounds. The loop stops at the first failure.
        const uint16_t times = std::max<uint16_t>(1, std::min<uint16_t>(n, region.bottom + 1));
        for (uint16_t i = 0; i < times && result.ok(); ++i) {
            result = s.cursorScrollUp();
        }
    } else {
        // moveLines starts at the cursor's row and refuses a cursor outside the margins, so the
        // cursor goes to the region's top left corner first.
        s.cursorAbsolute(region.left, region.top);
        deleteLines(n);
    }
    moves.apply(s.pages());
    s.cursorAbsolute(x, y);
    // Put back last, because deleteLines clears it.
    cursor.pendingWrap = pendingWrap;
    return result;
}

void Terminal::scrollDown(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const uint16_t x = cursor.x;
    const uint16_t y = cursor.y;
    const bool pendingWrap = cursor.pendingWrap;
    PlacementMoves moves = collectPlacementMoves(regionShift(n, region), true);
    s.cursorAbsolute(region.left, region.top);
    insertLines(n);
    moves.apply(s.pages());
    s.cursorAbsolute(x, y);
    cursor.pendingWrap = pendingWrap;
}

void Terminal::insertLines(uint16_t n) noexcept { moveLines(n, true); }

void Terminal::deleteLines(uint16_t n) noexcept { moveLines(n, false); }

// Shared by insertion and deletion. A zero count or a cursor outside the margins changes nothing,
// not even the pending wrap.
void Terminal::moveLines(uint16_t n, bool insert) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    if (n == 0 || cursor.y < region.top || cursor.y > region.bottom || cursor.x < region.left ||
        cursor.x > region.right) {
        return;
    }
    s.imagesMoved();
    const uint16_t y = cursor.y;
    Screen::RowRef row = s.activeRow(y);
    // Every row that will shift is treated before the rotation. The step to the row below is
    // skipped on the first pass, so the walk never goes past the bottom margin; the 32-bit counter
    // cannot wrap at a bottom of 65535.
    for (uint32_t r = y; r <= region.bottom; ++r) {
        if (r > y) {
            row = row.below();
        }
        fixMarginWide(row);
    }
    // Deleting rotates the rows from the cursor to the bottom margin up; inserting rotates them
    // down. Rows brought in are blank with the erase blank.
    s.rotateRows(y, region.bottom, n, !insert, region.left, region.right, s.blankCell());
    s.cursorAbsolute(region.left, y);
    cursor.pendingWrap = false;
}

}  // namespace zaririrovi
