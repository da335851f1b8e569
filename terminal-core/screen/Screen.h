#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "osc/SemanticPromptSettings.h"
#include "page-list/PageList.h"
#include "page-list/Selection.h"
#include "page/StyleIdHints.h"
#include "screen/ScreenCursor.h"
#include "screen/ScreenOptions.h"
#include "screen/images/ImageStorage.h"

namespace zaririrovi {

enum class ProtectionMode : uint32_t { off = 0, iso = 1, dec = 2 };

// One grid the terminal can show: its page list with scrollback, the cursor, the selection and
// screen-wide flags. Rows are addressed in the active area (0 = its first row).
class Screen final {
public:
    Screen(Allocator& general, Allocator& pages) noexcept;
    ~Screen();

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Builds the page list and places the cursor at (0, 0). OutOfMemory leaves nothing behind.
    Status init(const ScreenOptions& options) noexcept;

    PageList& pages() noexcept { return pages_; }
    const PageList& pages() const noexcept { return pages_; }
    ScreenCursor& cursor() noexcept { return cursor_; }
    const ScreenCursor& cursor() const noexcept { return cursor_; }
    uint16_t cols() const noexcept { return pages_.cols(); }
    uint16_t rows() const noexcept { return pages_.rows(); }

    std::optional<SavedCursor> savedCursor;
    CharsetState charsets;
    std::optional<Selection> selection;
    ProtectionMode protection = ProtectionMode::off;
    bool promptSeen = false;
    PromptClickMode promptClickMode;
    bool noScrollback = false;
    std::array<uint8_t, 8> kittyKeyboardStack{};
    uint8_t kittyKeyboardIndex = 0;
    uint8_t renderDirty = 0;

    // --- cursor

    // Moves the cursor to column x of active row y (both in range).
    void cursorAbsolute(uint16_t x, uint16_t y) noexcept;
    // cursorAbsolute for a cursor whose pin is where cursor().y says (as between stream
    // operations): a row on the cursor's own page is reached from the cursor's row, without
    // walking the page list from the active area's top. Inline, as cursor motion's last step:
    // a move on the cursor's page only marks the two rows and points the cache at the new one.
    void cursorMove(uint16_t x, uint16_t y) noexcept;
    // Moves the cursor n rows down; the target row must exist.
    void cursorDown(uint16_t n) noexcept;
    // Re-anchors the cursor inside the active area after the list changed under it.
    void cursorReload() noexcept;
    // Registers the cursor style in the cursor's page (growing or splitting the page when full).
    Status applyCursorStyle() noexcept;
    // The cursor's page was replaced by a clone: registers the cursor's style again.
    void cursorPageReplaced() noexcept;
    // Sets the cursor style and registers it.
    Status setCursorStyle(Style style) noexcept;
    // The cursor back to the active top-left with the default style and flags clear.
    void resetCursor() noexcept;

    // --- cursor hyperlink and grapheme data (ScreenHyperlink.cpp, ScreenGraphemes.cpp)

    // Starts writing a hyperlink: an explicit id, or (none) the next implicit number. The page
    // grows when its link set or strings are full. OutOfMemory, or the error of a failed growth.
    Status startHyperlink(std::string_view uri, std::optional<std::string_view> explicitId) noexcept;
    // Stops writing the hyperlink, releasing the cursor's reference and record.
    void endHyperlink() noexcept;
    // Builds the cursor's record for spec and registers it once in the cursor's page (the
    // previous link ended first): OutOfMemory, StringsOutOfMemory, HyperlinkSetOutOfMemory,
    // HyperlinkSetNeedsRehash.
    Status insertCursorHyperlink(const HyperlinkSpec& spec) noexcept;
    // Gives the cursor cell the cursor's hyperlink, growing the page's map when it is full.
    Status cursorSetHyperlink() noexcept;
    // Appends cp to the grapheme data of cell column x of the cursor row, growing the page when
    // its grapheme storage is full.
    Status appendGrapheme(uint16_t x, uint32_t cp) noexcept;
    // Makes codepoints (at most 64 kept) the grapheme data of cell column x of the cursor row.
    Status setGraphemes(uint16_t x, std::span<const uint32_t> codepoints) noexcept;
    // Replaces node's page by a clone with one capacity field grown (none: same capacity); the
    // cursor is bound again when it was on that page.
    Result<PageNode*> growCursorPage(PageNode* node, CapacityAdjustment adjustment) noexcept;

    // The erase blank: the zero cell, or a blank of the cursor style's background colour.
    Cell blankCell() const noexcept;

    // --- scrolling

    // The cursor is on the bottom row of a full-width region starting at the top: scrolls that
    // region up one line, the top line going into scrollback unless the screen keeps none.
    Status cursorScrollUp() noexcept;
    // The cursor is on the region's bottom row: rotates rows y - n .. y up by one without
    // scrollback; the new bottom row is filled with the erase blank.
    void scrollRegionUp(uint16_t n) noexcept;
    // Moves every row up to the last non-blank one into the scrollback.
    Status scrollIntoScrollback() noexcept;

    // --- rows of the active area

    // The page and row of active row y (the page is accessed).
    struct RowRef {
        PageNode* node;
        uint16_t y;
        Page& page() const noexcept { return node->access(); }
        Row& row() const noexcept { return page().row(y); }
        Cell* cells() const noexcept { return page().cells(row()); }
        // The next row of the list (the caller knows there is one).
        RowRef below() const noexcept {
            return y + 1 < node->rows() ? RowRef{node, static_cast<uint16_t>(y + 1)}
                                        : RowRef{node->next, 0};
        }
    };
    RowRef activeRow(uint16_t y) const noexcept;

    // Clears count cells of a row from first with blank; a protected erase keeps protected cells.
    static void clearCells(const RowRef& row, uint16_t first, uint16_t count, Cell blank,
                           bool protect) noexcept;
    // Exchanges cells a and b of row y, their grapheme and hyperlink entries with them.
    static void swapCells(Page& page, uint16_t y, uint16_t a, uint16_t b) noexcept;
    // Erases whole rows from active row top through bottom (default: the last row).
    void eraseRows(uint16_t top, std::optional<uint16_t> bottom, bool protect) noexcept;
    // Rotates active rows [top, bottom] over columns [left, right]: up moves every row up one and
    // clears the bottom one; down moves every row down one and clears the top one.
    // Line insertion and deletion: the moved rows lose their wrap flags.
    void rotateRows(uint16_t top, uint16_t bottom, uint16_t count, bool up, uint16_t left,
                    uint16_t right, Cell blank) noexcept;
    // Scrolling: full-width active rows [top, bottom] rotate by one, whole, wrap flags included
    // (a wrapped line stays one line); the row brought in is cleared with blank.
    void scrollRows(uint16_t top, uint16_t bottom, bool up, Cell blank) noexcept;

    // --- resize (ScreenResize.cpp)

    // Gives the page list a new size (re-wrapping the text when reflow) with the cursor and the
    // saved cursor kept on their text; a pending wrap no longer at the last column moves one
    // column right instead. With a prompt-redraw setting (the primary screen) the shell's
    // prompt is cleared for it to draw again. On error the cursor keeps its style.
    Status resize(uint16_t cols, uint16_t rows, bool reflow, bool anchorCursor,
                  std::optional<PromptRedraw> promptRedraw) noexcept;
    // Clears the prompt around the cursor before a resize, for shells that redraw it: the
    // whole prompt (full), its last line (lastLine) or nothing (none, or the cursor in output).
    void clearPromptForResize(PromptRedraw mode) noexcept;

    // --- kitty images

    // The screen's images and placements; their pins are tracked in pages().
    ImageStorage& images() noexcept { return images_; }
    const ImageStorage& images() const noexcept { return images_; }
    // The screen's rows moved under the placements: the renderer must look again.
    void imagesMoved() noexcept { images_.raiseChangeCount(); }
    // Changes the image byte budget (0 drops every image), evicting what no longer fits.
    void setImageLimit(uint64_t limit) noexcept { images_.setLimit(general_, pages_, limit); }

private:
    // applyCursorStyle for a style outside the direct index, through the set's table.
    Status addCursorStyle() noexcept;
    // applyCursorStyle once the page refused the style (failure): the page grows (or splits)
    // and takes the style again.
    Status addCursorStyleGrowing(CoreError failure) noexcept;
    void moveCursorTo(const Pin& target) noexcept;
    void refreshCursorCache() noexcept;
    // Whether rows moved by a rotation keep their soft_wrapped and continues_previous flags.
    enum class RowWrap : uint8_t { cleared, kept };
    void rotate(uint16_t top, uint16_t bottom, uint16_t count, bool up, uint16_t left,
                uint16_t right, Cell blank, RowWrap wrap) noexcept;
    // Row dst takes row src's cells over [left, right] (same-page full rows swap).
    void moveRow(uint16_t dst, uint16_t src, uint16_t left, uint16_t right, RowWrap wrap) noexcept;
    void clearRow(const RowRef& row, uint16_t left, uint16_t right, Cell blank) noexcept;
    // rotate over span full-width rows that all lie on first's page.
    void rotateRowsInPage(const RowRef& first, uint16_t span, uint16_t count, bool up,
                          Cell blank, RowWrap wrap) noexcept;
    // After active rows [top, bottom] rotated up by one: the tracked pins on them (all but the
    // cursor's) follow their text up one row. A pin on a page's first row goes to the last row
    // of the page before, except on the range's top row when crossTop is false (and on the
    // list's first row): it then stays on that row at column 0.
    void shiftPinsUp(uint16_t top, uint16_t bottom, bool crossTop) noexcept;
    // After active rows [top, bottom + 1] rotated down by one: the tracked pins on rows [top,
    // bottom] (all but the cursor's) follow their text down one row.
    void shiftPinsDown(uint16_t top, uint16_t bottom) noexcept;

    Allocator& general_;
    PageList pages_;
    ScreenCursor cursor_;
    StyleIdHints styleHints_;  // where cursor styles were last found in their page's set
    ImageStorage images_;
};

inline void Screen::cursorMove(uint16_t x, uint16_t y) noexcept {
    Pin& pin = *cursor_.pin;
    PageNode* node = pin.node;
    const int32_t row = int32_t{pin.y} + int32_t{y} - int32_t{cursor_.y};
    // A compressed page (never the cursor's between operations) is restored on the long way,
    // so that no call sits in the short one.
    if (row < 0 || row >= node->rows() || x >= node->cols() || node->isCompressed()) [[unlikely]] {
        cursorAbsolute(x, y);
        return;
    }
    // As moveCursorTo on the same page: the cursor's registrations stay where they are.
    const Page& page = node->access();
    Row& target = page.row(static_cast<uint16_t>(row));
    if (row != pin.y || x != pin.x) {
        page.row(pin.y).set_dirty(true);
        target.set_dirty(true);
    }
    pin.y = static_cast<uint16_t>(row);
    pin.x = x;
    pin.garbage = false;
    cursor_.row = &target;
    cursor_.cell = page.cells(target) + x;
    cursor_.x = x;
    cursor_.y = y;
}

}  // namespace zaririrovi
