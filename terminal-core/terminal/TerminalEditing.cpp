// Character editing and erasing on the active screen.
#include <algorithm>
#include <cstring>

#include "base/CoreLog.h"
#include "page/PageContent.h"
#include "screen/ScreenSelectionClear.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Turns a wide character into an empty narrow cell that keeps its style.
void dropWide(Page& page, Cell& cell) noexcept {
    // Grapheme data is released while the tag still tells of it. The spacer tail is left to the
    // caller, which makes it narrow itself.
    if (cell.content_tag() == ContentTag::textWithGrapheme) {
        page.clearGrapheme(cell);
    }
    cell.set_codepoint(0);
    cell.set_width_kind(WidthKind::narrow);
}

std::string_view eraseLineName(EraseLineMode mode) noexcept {
    switch (mode) {
        case EraseLineMode::right:
            return "right";
        case EraseLineMode::left:
            return "left";
        case EraseLineMode::complete:
            return "complete";
        case EraseLineMode::rightUnlessPendingWrap:
            return "right_unless_pending_wrap";
    }
    return {};
}

}  // namespace

// Clears a wide character that straddles the boundary just left of column, so that an edit
// starting or ending there leaves no half behind. With a wide character in columns 4 and 5, column
// 5 clears both cells, while column 4 or 6 clears nothing.
void Terminal::splitWideAt(uint16_t column) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    Page& page = cursor.pin->node->access();
    const uint16_t y = cursor.pin->y;
    Row& row = *cursor.row;
    Cell* cells = page.cells(row);
    const uint16_t width = page.cols;
    // No character crosses the boundary past the last column, but a soft-wrapped row can end in a
    // spacer head, the filler left where a wide character did not fit and went to the next row.
    if (column >= width) {
        if (row.soft_wrapped() && cells[width - 1].width_kind() == WidthKind::spacerHead) {
            clearCells(page, y, static_cast<uint16_t>(width - 1), 1);
        }
        return;
    }
    // An edit at column 0 or 1 affects a wide character wrapped from the row above, so that row's
    // spacer head loses its reason. At column 0 the character itself is not split and is left
    // alone.
    if (column <= 1 && row.continues_previous() && cells[0].width_kind() == WidthKind::wide &&
        cursor.y > 0) {
        const Screen::RowRef previous = s.activeRow(static_cast<uint16_t>(cursor.y - 1));
        Cell* above = previous.cells();
        const uint16_t lastColumn = static_cast<uint16_t>(previous.page().cols - 1);
        if (above[lastColumn].width_kind() == WidthKind::spacerHead) {
            clearCells(previous.page(), previous.y, lastColumn, 1);
            previous.row().set_dirty(true);
        }
        if (column == 0) {
            return;
        }
    }
    if (column > 0 && cells[column - 1].width_kind() == WidthKind::wide) {
        clearCells(page, y, static_cast<uint16_t>(column - 1), 2);
    }
}

// Breaks the wrap link on both sides: this row no longer runs on, and the next one no longer
// continues it. The pending wrap is dropped even when the row was not soft-wrapped.
void Terminal::unwrapCursorRow() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    Row& row = *cursor.row;
    if (!row.soft_wrapped()) {
        return;
    }
    row.set_soft_wrapped(false);
    if (cursor.y + 1 < rows_) {
        s.activeRow(static_cast<uint16_t>(cursor.y + 1)).row().set_continues_previous(false);
    }
    Page& page = cursor.pin->node->access();
    const uint16_t last = static_cast<uint16_t>(page.cols - 1);
    if (page.cells(row)[last].width_kind() == WidthKind::spacerHead) {
        clearCells(page, cursor.pin->y, last, 1);
    }
}

// Removes wide characters that the left or right margin cuts in two, on the row given rather than
// the cursor's. With the left margin at 10 and a character in columns 9 and 10, both cells become
// narrow, the one outside the margin included.
void Terminal::fixMarginWide(const Screen::RowRef& ref) noexcept {
    Page& page = ref.page();
    const Row& row = page.row(ref.y);
    Cell* cells = page.cells(row);
    const uint16_t last = static_cast<uint16_t>(cols_ - 1);
    // A spacer head only ever ends a soft-wrapped row: the row word answers for the others
    // without loading their last cell.
    if ((region.right == last || region.left <= 1) && row.soft_wrapped() &&
        cells[last].width_kind() == WidthKind::spacerHead) {
        cells[last].set_width_kind(WidthKind::narrow);
    }
    if (region.left > 0 && cells[region.left].width_kind() == WidthKind::spacerTail) {
        dropWide(page, cells[region.left - 1]);
        cells[region.left].set_width_kind(WidthKind::narrow);
    }
    if (region.right < last && cells[region.right].width_kind() == WidthKind::wide) {
        dropWide(page, cells[region.right]);
        cells[region.right + 1].set_width_kind(WidthKind::narrow);
    }
}

// Shifts the cells between the cursor and the right margin by n and blanks the gap; the cursor
// stays. With the right margin at 9, the cursor at 4 and n = 2, cells 4 to 7 land on 6 to 9 and
// the old 8 and 9 are lost.
void Terminal::insertBlanks(uint16_t n) noexcept {
    ScreenCursor& cursor = screen().cursor();
    cursor.pendingWrap = false;
    const uint16_t x = cursor.x;
    if (x < region.left || x > region.right) {
        return;
    }
    Page& page = cursor.pin->node->access();
    const uint16_t y = cursor.pin->y;
    Cell* cells = page.cells(*cursor.row);
    if (cells[x].width_kind() == WidthKind::spacerTail && x > 0) {
        clearCells(page, y, static_cast<uint16_t>(x - 1), 2);
    }
    if (cells[region.right].width_kind() == WidthKind::wide && region.right + 1 < cols_) {
        clearCells(page, y, region.right, 2);
    }
    const uint16_t room = static_cast<uint16_t>(region.right - x + 1);
    const uint16_t m = std::min(n, room);
    if (m < room) {
        const uint16_t landing = static_cast<uint16_t>(region.right - m);
        // This is the last cell that survives the shift; a wide character starting here would put
        // its tail beyond the margin.
        if (cells[landing].width_kind() == WidthKind::wide) {
            clearCells(page, y, landing, 2);
        }
        if (!cursor.row->has_graphemes() && !cursor.row->has_hyperlinks()) {
            // Nothing keyed by cell position: the cells pushed off the edge are released and
            // the rest move in one block.
            const Cell blank = screen().blankCell();
            clearCells(page, y, static_cast<uint16_t>(landing + 1), m, blank);
            std::memmove(static_cast<void*>(cells + x + m), cells + x,
                         (landing + 1u - x) * sizeof(Cell));
            // These slots may still hold copies of cells that now live m columns further right.
            // clearCells would release what the moved cells still use, hence the plain overwrite.
            std::fill(cells + x, cells + x + m, blank);
            cursor.row->set_dirty(true);
            return;
        }
        // Swapping from the right end leftwards carries the cells pushed out back into the gap,
        // where the clear after the loop releases them.
        for (int32_t p = landing; p >= x; --p) {
            Screen::swapCells(page, y, static_cast<uint16_t>(p), static_cast<uint16_t>(p + m));
        }
    }
    clearCells(page, y, x, m, screen().blankCell());
    cursor.row->set_dirty(true);
}

// With n = 0 or the cursor outside the side margins nothing changes, not even the pending wrap.
void Terminal::deleteChars(uint16_t n) noexcept {
    ScreenCursor& cursor = screen().cursor();
    const uint16_t x = cursor.x;
    if (n == 0 || x < region.left || x > region.right) {
        return;
    }
    const uint16_t room = static_cast<uint16_t>(region.right - x + 1);
    const uint16_t m = std::min(n, room);
    // Three boundaries are mended before any cell moves: the start of the deletion, its end and
    // the outer edge of the right margin.
    splitWideAt(x);
    splitWideAt(static_cast<uint16_t>(x + m));
    splitWideAt(static_cast<uint16_t>(region.right + 1));
    Page& page = cursor.pin->node->access();
    const uint16_t y = cursor.pin->y;
    if (m < room && !cursor.row->has_graphemes() && !cursor.row->has_hyperlinks()) {
        // As in insertBlanks: the deleted cells are released, the rest move in one block.
        const Cell blank = screen().blankCell();
        Cell* cells = page.cells(*cursor.row);
        // With the cursor at 2, n = 3 and the right margin at 9, cells 2 to 4 are released, 5 to 9
        // move to 2 to 6, and 7 to 9 are then overwritten without a release, since their old
        // values live on further left.
        clearCells(page, y, x, m, blank);
        std::memmove(static_cast<void*>(cells + x), cells + x + m,
                     (region.right + 1u - x - m) * sizeof(Cell));
        std::fill(cells + region.right + 1 - m, cells + region.right + 1, blank);
    } else if (m < room) {
        // Ascending swaps carry the deleted cells to the right end of the span, where clearCells
        // releases them.
        for (uint32_t p = x; p + m <= region.right; ++p) {
            Screen::swapCells(page, y, static_cast<uint16_t>(p), static_cast<uint16_t>(p + m));
        }
        clearCells(page, y, static_cast<uint16_t>(region.right - m + 1), m, screen().blankCell());
    } else {
        clearCells(page, y, static_cast<uint16_t>(region.right - m + 1), m, screen().blankCell());
    }
    unwrapCursorRow();
    cursor.row->set_dirty(true);
}

// Blanks cells in place without shifting the rest, takes 0 as 1 and can reach the last column
// whatever the margins are.
void Terminal::eraseChars(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const uint16_t x = cursor.x;
    const uint16_t room = static_cast<uint16_t>(cols_ - x);
    uint16_t m = std::min<uint16_t>(std::max<uint16_t>(n, 1), room);
    const Cell* cells = cursor.pin->node->access().cells(*cursor.row);
    // A wide character in the last counted cell takes its tail along: from column 4 with n = 3 and
    // a wide character in 6 and 7, four cells are erased.
    if (m < room && cells[x + m - 1].width_kind() == WidthKind::wide) {
        ++m;
    }
    splitWideAt(x);
    splitWideAt(static_cast<uint16_t>(x + m));
    unwrapCursorRow();
    cursor.row->set_dirty(true);
    Screen::clearCells(Screen::RowRef{cursor.pin->node, cursor.pin->y}, x, m, s.blankCell(),
                       s.protection == ProtectionMode::iso);
}

void Terminal::eraseLine(EraseLineMode mode, bool selective) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const Cell* cells = cursor.pin->node->access().cells(*cursor.row);
    uint16_t first = 0;
    uint16_t end = cols_;
    switch (mode) {
        case EraseLineMode::right:
            first = cursor.x;
            if (first > 0 && cells[first].width_kind() == WidthKind::spacerTail) {
                --first;
            }
            unwrapCursorRow();
            break;
        case EraseLineMode::left:
            // The cursor's own cell is erased too. The end of the row stays, so this mode keeps
            // the soft wrap that the right and complete modes break.
            end = static_cast<uint16_t>(cursor.x + 1);
            if (cells[cursor.x].width_kind() == WidthKind::wide && end < cols_) {
                ++end;
            }
            break;
        case EraseLineMode::complete:
            unwrapCursorRow();
            break;
        default: {
            const std::string_view name = eraseLineName(mode);
            if (name.empty()) {
                logMessage(LogLevel::error, "terminal",
                           "unimplemented erase line mode: ", static_cast<unsigned>(mode));
            } else {
                logMessage(LogLevel::error, "terminal", "unimplemented erase line mode: ", name);
            }
            return;
        }
    }
    // Needed for the left mode; the right and complete modes already dropped the flag in
    // unwrapCursorRow.
    cursor.pendingWrap = false;
    cursor.row->set_dirty(true);
    Screen::clearCells(Screen::RowRef{cursor.pin->node, cursor.pin->y}, first,
                       static_cast<uint16_t>(end - first), s.blankCell(),
                       selective || s.protection == ProtectionMode::iso);
}

namespace {

// Whether an end of the screen's selection lies in the given part of its list: a highlight
// whose text a clear erased would otherwise stay behind, shrunk onto the cell its pins fall to.
enum class ListPart { active, history };

// Only the two ends are looked at. One without an active point counts as history, so a selection
// running from history into the active area touches both parts.
bool selectionTouches(Screen& s, ListPart part) noexcept {
    if (!s.selection) {
        return false;
    }
    for (const SelectionEnd* end : {&s.selection->start, &s.selection->end}) {
        const bool active = s.pages().pointFromPin(PointTag::active, end->pin()).has_value();
        if (active == (part == ListPart::active)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Terminal::eraseDisplay(EraseDisplayMode mode, bool selective) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const bool protect = selective || s.protection == ProtectionMode::iso;
    switch (mode) {
        case EraseDisplayMode::scrollClear: {
            Status scrolled = s.scrollIntoScrollback();
            if (scrolled.ok()) {
                s.imagesMoved();
                cursor.pendingWrap = false;
                s.images().eraseActive(general_, s.pages(), imageGrid());
                return;
            }
            logMessage(LogLevel::warning, "terminal",
                       "scroll clear failed, doing a normal clear err=", scrolled.error());
            [[fallthrough]];
        }
        case EraseDisplayMode::complete: {
            if (activeKey_ == 0 && s.promptSeen) {
                // Searches upwards for the last row with text. If that row belongs to a prompt,
                // the content is pushed into the scrollback before the erase; a failed scroll is
                // ignored and the erase goes on. known_blank spares a scan of the cells.
                for (int32_t y = rows_ - 1; y >= 0; --y) {
                    const Screen::RowRef ref = s.activeRow(static_cast<uint16_t>(y));
                    const Row& row = ref.row();
                    if (row.known_blank() || !Cell::anyHasText(ref.cells(), cols_)) {
                        continue;
                    }
                    if (row.prompt_kind() != PromptKind::none) {
                        (void)s.scrollIntoScrollback();
                    }
                    break;
                }
            }
            // A selective erase may leave text standing, so it keeps the selection.
            if (!selective && selectionTouches(s, ListPart::active)) {
                clearSelection(s);
            }
            s.eraseRows(0, std::nullopt, protect);
            cursor.pendingWrap = false;
            s.images().eraseActive(general_, s.pages(), imageGrid());
            flags.set(TerminalFlags::screenChangedBit, true);
            return;
        }
        case EraseDisplayMode::below:
            eraseLine(EraseLineMode::right, protect);
            if (cursor.y + 1 < rows_) {
                s.eraseRows(static_cast<uint16_t>(cursor.y + 1), std::nullopt, protect);
            }
            return;
        case EraseDisplayMode::above:
            eraseLine(EraseLineMode::left, protect);
            if (cursor.y > 0) {
                s.eraseRows(0, static_cast<uint16_t>(cursor.y - 1), protect);
            }
            return;
        case EraseDisplayMode::scrollback:
            if (selectionTouches(s, ListPart::history)) {
                clearSelection(s);
            }
            // Placements in the history are removed while its rows still exist, and the cursor is
            // reloaded once the page list has changed.
            s.images().deletePlacementsInHistory(s.pages());
            s.pages().eraseHistory();
            s.cursorReload();
            s.imagesMoved();
            return;
    }
}

}  // namespace zaririrovi
