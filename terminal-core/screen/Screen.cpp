/*
 * Keeps a cursor on a paged list of rows and styles, erases and scrolls those rows. The cursor is
 * one tracked pin plus cached row and cell pointers, so code that moves rows or replaces the
 * cursor's page has to refresh them afterwards. Style and hyperlink ids belong to a single page:
 * moveCursorTo carries them to another page, and cursorPageReplaced registers them again when the
 * page itself was exchanged. Scrolling rotates row words or copies rows, then shifts the other
 * tracked pins along with the text. init has to succeed before the cursor is used.
 */
#include "screen/Screen.h"

#include <algorithm>
#include <utility>

#include "base/CoreLog.h"
#include "page/OffsetHashMap.h"
#include "page/PageContent.h"
#include "screen/CursorHyperlink.h"

namespace zaririrovi {

Screen::Screen(Allocator& general, Allocator& pages) noexcept
    : general_(general), pages_(general, pages) {}

Screen::~Screen() {
    // Both need the allocator or the page list to free what they hold, so they are released here,
    // while pages_ is still alive.
    CursorHyperlink::destroy(general_, cursor_.hyperlink);
    images_.deinit(general_, pages_);
}

Status Screen::init(const ScreenOptions& options) noexcept {
    if (Status built = pages_.init(options.cols, options.rows); !built) {
        return built;
    }
    pages_.setScrollbackLimits(options.scrollbackByteLimit.value_or(PageList::noLimit),
                               options.scrollbackRowLimit.value_or(PageList::noLimit));
    // Cursor moves rewrite this one pin in place, and resetCursor carries its pointer over.
    Result<Pin*> pin = pages_.trackPin(Pin{pages_.first(), 0, 0});
    if (!pin) {
        return pin.error();
    }
    cursor_ = ScreenCursor{};
    cursor_.pin = *pin;
    refreshCursorCache();
    ImageStorage::LoadingSettings settings;
    std::copy(options.imageStorageWords.begin(), options.imageStorageWords.end(), settings.words);
    images_.setLoadingSettings(settings);
    images_.setMediumSettings(options.imageMedia);
    images_.setLimit(general_, pages_, options.imageStorageLimit);
    // Set only by an explicit byte limit of 0; a missing limit or a row limit of 0 leaves it
    // false. cursorScrollUp then rotates the rows in place instead of growing the list.
    noScrollback = options.scrollbackByteLimit.has_value() && *options.scrollbackByteLimit == 0;
    return Status::success();
}

// y has to be below rows(). The result names a node, so it must be looked up again once that page
// has been replaced.
Screen::RowRef Screen::activeRow(uint16_t y) const noexcept {
    const std::optional<Pin> pin = pages_.pin(Point{PointTag::active, 0, y});
    return RowRef{pin->node, pin->y};
}

// --- cursor

void Screen::refreshCursorCache() noexcept {
    // Rotating rows exchanges the cell offsets held in the row words, so the cell pointer goes
    // stale even when the pin has not moved.
    Page& page = cursor_.pin->node->access();
    cursor_.row = &page.row(cursor_.pin->y);
    cursor_.cell = &page.cells(*cursor_.row)[cursor_.pin->x];
}

// Changes the pin and its cached pointers but not cursor_.x and cursor_.y, which the callers set.
// Both the row left and the row entered become dirty, because the cursor's picture changes in
// each.
void Screen::moveCursorTo(const Pin& target) noexcept {
    Pin& pin = *cursor_.pin;
    if (!pin.samePosition(target)) {
        pin.node->access().row(pin.y).set_dirty(true);
        target.node->access().row(target.y).set_dirty(true);
    }
    // Crossing into another page also takes this short way when the cursor has no style id and no
    // link, as nothing is then registered in the old page.
    if (target.node == pin.node || (cursor_.styleId == 0 && cursor_.hyperlink == nullptr)) {
        // Field by field: a whole-struct copy reads the target back with one wide load that
        // must wait for the target's narrow stores (and every store before them) to commit.
        pin.node = target.node;
        pin.y = target.y;
        pin.x = target.x;
        pin.garbage = false;
        refreshCursorCache();
        return;
    }
    // The cursor's registrations belong to the old page: release them there and register the
    // style and hyperlink again in the new one.
    Page& old = pin.node->access();
    const bool hadStyle = cursor_.styleId != 0;
    if (hadStyle) {
        old.releaseStyle(cursor_.styleId);
        cursor_.styleId = 0;
    }
    CursorHyperlink* link = cursor_.hyperlink;
    if (cursor_.hyperlinkId != 0) {
        old.releaseHyperlink(cursor_.hyperlinkId);
    }
    // The record is detached but kept alive: the spec below holds views into it, so it is
    // destroyed only after startHyperlink has returned.
    cursor_.hyperlink = nullptr;
    cursor_.hyperlinkId = 0;
    pin = target;
    pin.garbage = false;
    refreshCursorCache();
    if (hadStyle) {
        if (Status applied = applyCursorStyle(); !applied) {
            logMessage(LogLevel::error, "screen", "failed to update style on cursor change err=",
                       applied.error());
            // The style falls back to the default so that it agrees with id 0; otherwise the
            // cursor would claim a style that its page does not hold.
            cursor_.style = Style{};
            cursor_.styleId = 0;
        }
    }
    if (link != nullptr) {
        const HyperlinkSpec spec = link->spec();
        // Only an explicit id is handed on. The number of an implicit link is not, unlike in
        // cursorPageReplaced, which passes the whole spec.
        const std::optional<std::string_view> id =
            spec.idKind == HyperlinkIdKind::explicit_ ? std::optional(spec.explicitId)
                                                      : std::nullopt;
        if (Status started = startHyperlink(spec.uri, id); !started) {
            logMessage(LogLevel::error, "screen",
                       "failed to update hyperlink on cursor change err=", started.error());
        }
        CursorHyperlink::destroy(general_, link);
    }
    // Registering the style can enlarge or split the page, which leaves the pointers cached above
    // out of date.
    refreshCursorCache();
}

void Screen::cursorAbsolute(uint16_t x, uint16_t y) noexcept {
    const std::optional<Pin> target = pages_.pin(Point{PointTag::active, x, y});
    moveCursorTo(*target);
    cursor_.x = x;
    cursor_.y = y;
}

// Looks the row up at column 0 and then limits the column to that page's own width, since pages
// can differ: column 90 on a page of 80 columns becomes 79. The target row has to lie within the
// active area.
void Screen::cursorDown(uint16_t n) noexcept {
    const uint16_t y = static_cast<uint16_t>(cursor_.y + n);
    std::optional<Pin> target = pages_.pin(Point{PointTag::active, 0, y});
    target->x = std::min<uint16_t>(cursor_.x, static_cast<uint16_t>(target->node->cols() - 1));
    moveCursorTo(*target);
    cursor_.x = target->x;
    cursor_.y = y;
}

// Derives x and y from the pin, the reverse of cursorAbsolute. A pin that is no longer in the
// active area, for instance because its row went into history, sends the cursor to the top left.
void Screen::cursorReload() noexcept {
    std::optional<Point> point = pages_.pointFromPin(PointTag::active, *cursor_.pin);
    if (!point) {
        moveCursorTo(pages_.getTopLeft(PointTag::active));
        point = Point{PointTag::active, 0, 0};
    }
    refreshCursorCache();
    cursor_.x = cursor_.pin->x;
    cursor_.y = static_cast<uint16_t>(point->y);
}

// Gives up the old registration before taking a new one, so the cursor holds at most one. The
// default style needs none and keeps id 0. After a failure the id is 0 while cursor_.style still
// holds the requested style.
Status Screen::applyCursorStyle() noexcept {
    Page& page = cursor_.pin->node->access();
    if (cursor_.styleId != 0) {
        page.releaseStyle(cursor_.styleId);
        cursor_.styleId = 0;
    }
    if (cursor_.style == Style{}) {
        return Status::success();
    }
    // A style of the direct index is found there with one read, where a hint saves nothing.
    // Colour-dense output comes here for nearly every cell: that path stays short, and the rest
    // is out of line.
    if (const uint32_t slot = page.styleDirectSlot(cursor_.style); slot != 0) {
        const Result<uint16_t> id = page.addStyleDirect(cursor_.style, slot);
        if (id) {
            cursor_.styleId = *id;
            return Status::success();
        }
        return addCursorStyleGrowing(id.error());
    }
    return addCursorStyle();
}

// A successful id is remembered as the hint for the next request of the same style. Ids obtained
// through the growing path are not.
Status Screen::addCursorStyle() noexcept {
    Page& page = cursor_.pin->node->access();
    const Result<uint16_t> id = page.addStyleWithHint(cursor_.style, styleHints_.hint(cursor_.style));
    if (id) {
        cursor_.styleId = *id;
        styleHints_.remember(cursor_.style, *id);
        return Status::success();
    }
    return addCursorStyleGrowing(id.error());
}

// Makes room in the cursor's page and tries the style once more. Only a full style set asks for
// more style capacity; other failures request an adjustment of `none`. When the page cannot grow
// for lack of space, it is split at the cursor instead, and any other growth error is reported as
// outOfMemory.
Status Screen::addCursorStyleGrowing(CoreError failure) noexcept {
    const CapacityAdjustment adjustment = failure == CoreError::styleSetOutOfMemory
                                              ? CapacityAdjustment::styles
                                              : CapacityAdjustment::none;
    Result<PageNode*> grown = pages_.increaseCapacity(cursor_.pin->node, adjustment);
    if (!grown) {
        if (grown.error() != CoreError::outOfSpace) {
            return CoreError::outOfMemory;
        }
        if (Status split = pages_.splitPage(*cursor_.pin); !split) {
            logMessage(LogLevel::error, "page_list", "error cloning rows for split err=",
                       split.error());
            return split;
        }
    }
    // The style id is 0 at this point, so this restores only the hyperlink and the position; the
    // style is added just below.
    cursorPageReplaced();
    const Result<uint16_t> id = cursor_.pin->node->access().addStyle(cursor_.style);
    if (id) {
        cursor_.styleId = *id;
        return Status::success();
    }
    if (id.error() == CoreError::styleSetNeedsRehash || id.error() == CoreError::needsRehash) {
        logMessage(LogLevel::error, "screen", "style rehash resulted in needs rehash");
        return Status::success();
    }
    logMessage(LogLevel::error, "screen", "style addition failed after capacity increase");
    return CoreError::outOfMemory;
}

// For a pin that already points into the new page. The old ids mean nothing there, so they are
// overwritten without a release, whereas moveCursorTo releases them in a page that still exists.
void Screen::cursorPageReplaced() noexcept {
    if (cursor_.styleId != 0) {
        Result<uint16_t> id = cursor_.pin->node->access().addStyle(cursor_.style);
        if (id) {
            cursor_.styleId = *id;
        } else {
            logMessage(LogLevel::warning, "screen",
                       "(Screen.cursorPageReplaced) Failed to add cursor style back to page, err=",
                       id.error());
            cursor_.style = Style{};
            cursor_.styleId = 0;
        }
    }
    if (CursorHyperlink* link = cursor_.hyperlink) {
        cursor_.hyperlink = nullptr;
        cursor_.hyperlinkId = 0;
        // The cached pointers still lead into the replaced page, so they are renewed before the
        // link is inserted.
        refreshCursorCache();
        if (Status inserted = insertCursorHyperlink(link->spec()); !inserted) {
            logMessage(LogLevel::warning, "screen",
                       "(Screen.cursorPageReplaced) Failed to add cursor hyperlink back to page, err=",
                       inserted.error());
        }
        CursorHyperlink::destroy(general_, link);
    }
    cursorReload();
}

Status Screen::setCursorStyle(Style style) noexcept {
    cursor_.style = style;
    return applyCursorStyle();
}

// The order matters: the link and style are given up while the pin is still on the page that holds
// them, and the move home then has nothing to carry. Clearing the struct first would lose the ids
// without releasing them. Shape and pin survive the reset.
void Screen::resetCursor() noexcept {
    endHyperlink();
    cursor_.style = Style{};
    (void)applyCursorStyle();  // releases the old style; the default cannot fail
    cursorAbsolute(0, 0);
    const CursorShape shape = cursor_.shape;
    Pin* pin = cursor_.pin;
    cursor_ = ScreenCursor{};
    cursor_.shape = shape;
    cursor_.pin = pin;
    refreshCursorCache();
}

// Only the background colour survives an erase. It is stored in the cell itself, so an erased cell
// needs no style registration.
Cell Screen::blankCell() const noexcept {
    const StyleColor bg = cursor_.style.bg_color();
    switch (bg.kind()) {
        case ColorKind::palette:
            return Cell::backgroundPalette(bg.palette_index());
        case ColorKind::rgb:
            return Cell::backgroundRgb(bg.red(), bg.green(), bg.blue());
        case ColorKind::none:
            break;
    }
    return Cell{};
}

// --- rows

void Screen::clearCells(const RowRef& row, uint16_t first, uint16_t count, Cell blank,
                        bool protect) noexcept {
    Page& page = row.page();
    if (!protect) {
        zaririrovi::clearCells(page, row.y, first, count, blank);
        return;
    }
    // Clears the unprotected stretches one run at a time. For cells 0-9 with 3 and 4 protected,
    // the calls cover 3 cells from 0 and 5 cells from 5. A protected tail leaves runEnd equal to
    // x, and no call is made for it.
    const Cell* cells = page.cells(page.row(row.y));
    const uint16_t end = static_cast<uint16_t>(first + count);
    uint16_t x = first;
    while (x < end) {
        while (x < end && cells[x].is_protected()) {
            ++x;
        }
        uint16_t runEnd = x;
        while (runEnd < end && !cells[runEnd].is_protected()) {
            ++runEnd;
        }
        if (runEnd > x) {
            zaririrovi::clearCells(page, row.y, x, static_cast<uint16_t>(runEnd - x), blank);
        }
        x = runEnd;
    }
}

// Without a bottom the erase runs to the last row; a top beyond the last row erases nothing.
void Screen::eraseRows(uint16_t top, std::optional<uint16_t> bottom, bool protect) noexcept {
    const Cell blank = blankCell();
    const uint16_t last = bottom.value_or(static_cast<uint16_t>(rows() - 1));
    if (top > last) {
        return;
    }
    RowRef ref = activeRow(top);
    for (uint32_t y = top; y <= last; ++y) {
        // Stepping at the start of a pass, rather than at its end, avoids asking for a row below
        // the last one erased.
        if (y > top) {
            ref = ref.below();
        }
        Row& row = ref.row();
        // A known-blank row can be skipped only if the new blank is plain; a coloured one still
        // has to be written into the cells.
        const bool skipBlank = row.known_blank() && blank.isZero();
        if (!protect) {
            if (!skipBlank) {
                clearCells(ref, 0, cols(), blank, false);
            }
            // Rebuilds the word from its cell offset and known-blank bit, which drops the wrap
            // flags and the other row flags. The protected branch keeps them, since text may
            // remain in the row.
            row.raw = row.cells_offset() | (row.raw & Row::knownBlankBit) | Row::dirtyBit;
        } else if (!skipBlank) {
            clearCells(ref, 0, cols(), blank, true);
            row.set_dirty(true);
        }
    }
}

// right is inclusive: columns 2 to 5 are 4 cells. Only a clear of the full width drops the row's
// flags; a partial one leaves them, because cells outside the range keep their content.
void Screen::clearRow(const RowRef& ref, uint16_t left, uint16_t right, Cell blank) noexcept {
    clearCells(ref, left, static_cast<uint16_t>(right - left + 1), blank, false);
    Row& row = ref.row();
    if (left == 0 && right + 1 >= cols()) {
        const bool blankRow = row.known_blank();
        row.raw = row.cells_offset() | Row::dirtyBit | (blankRow ? Row::knownBlankBit : 0);
    }
    row.set_dirty(true);
}

// Within one page a full-width move just exchanges the row words, so src ends up holding dst's old
// cells. Across pages, or for part of a row, the cells are copied and src keeps its own. Callers
// therefore have to overwrite or clear src afterwards.
void Screen::moveRow(uint16_t dst, uint16_t src, uint16_t left, uint16_t right,
                     RowWrap wrap) noexcept {
    const RowRef to = activeRow(dst);
    const RowRef from = activeRow(src);
    const bool fullWidth = left == 0 && right + 1 >= cols();
    // Read before the copy: after a replacement the tracked pin may already name the new node, and
    // the test at the end could no longer tell that the cursor was on the old one.
    PageNode* cursorNode = cursor_.pin->node;
    PageNode* result = to.node;
    if (fullWidth) {
        if (wrap == RowWrap::cleared) {
            to.row().set_soft_wrapped(false);
            to.row().set_continues_previous(false);
            from.row().set_soft_wrapped(false);
            from.row().set_continues_previous(false);
        }
        if (to.node == from.node) {
            std::swap(to.row().raw, from.row().raw);
        } else {
            result = pages_.copyRowGrowing(to.node, to.y, from.page(), from.y);
        }
    } else {
        result = pages_.copyRowCellsGrowing(to.node, to.y, from.page(), from.y, left,
                                            static_cast<uint16_t>(right + 1));
    }
    // Uses the returned node, because to.node is no longer the row's page if the copy had to
    // replace it.
    result->access().row(to.y).set_dirty(true);
    if (result != to.node && to.node == cursorNode) {
        cursorPageReplaced();
    }
}

void Screen::rotateRows(uint16_t top, uint16_t bottom, uint16_t count, bool up, uint16_t left,
                        uint16_t right, Cell blank) noexcept {
    rotate(top, bottom, count, up, left, right, blank, RowWrap::cleared);
}

// Keeps the wrap flags, so a soft-wrapped line that scrolls as a whole stays one line. rotateRows
// clears them.
void Screen::scrollRows(uint16_t top, uint16_t bottom, bool up, Cell blank) noexcept {
    rotate(top, bottom, 1, up, 0, static_cast<uint16_t>(cols() - 1), blank, RowWrap::kept);
}

// Moves the rows by count and blanks those left over. With top 2, bottom 6 and count 2, moving up
// puts rows 4-6 on 2-4 and clears 5 and 6. A count above the span is cut to it, which clears the
// whole region.
void Screen::rotate(uint16_t top, uint16_t bottom, uint16_t count, bool up, uint16_t left,
                    uint16_t right, Cell blank, RowWrap wrap) noexcept {
    const uint16_t span = static_cast<uint16_t>(bottom - top + 1);
    count = std::min(count, span);
    if (left == 0 && right + 1 >= cols()) {
        const RowRef first = activeRow(top);
        // The quick way needs the whole region in one page: with 50 rows in the page and the
        // region starting at row 40, a span of 10 fits and 11 does not.
        if (first.y + span <= first.node->rows()) {
            rotateRowsInPage(first, span, count, up, blank, wrap);
            return;
        }
    }
    if (up) {
        // Runs downwards so that each source row is read before it becomes a destination; moving
        // down needs the opposite direction.
        for (uint32_t r = top; r <= bottom; ++r) {
            if (r + count <= bottom) {
                moveRow(static_cast<uint16_t>(r), static_cast<uint16_t>(r + count), left, right,
                        wrap);
            } else {
                clearRow(activeRow(static_cast<uint16_t>(r)), left, right, blank);
            }
        }
    } else {
        // Signed and wider than the row numbers, so that r - count may go below zero and the loop
        // can end when top is 0.
        for (int32_t r = bottom; r >= top; --r) {
            if (r - count >= top) {
                moveRow(static_cast<uint16_t>(r), static_cast<uint16_t>(r - count), left, right,
                        wrap);
            } else {
                clearRow(activeRow(static_cast<uint16_t>(r)), left, right, blank);
            }
        }
    }
}

// Full-width rows of one page, without looking each row up. The row words end up exactly where
// moveRow's exchanges put them: every moved row takes the word count rows away, and the rows
// left to clear take the displaced words, the one from old row k landing on the first row to
// clear that is k plus a multiple of count away (mirrored when moving down).
void Screen::rotateRowsInPage(const RowRef& first, uint16_t span, uint16_t count, bool up,
                              Cell blank, RowWrap wrap) noexcept {
    constexpr uint32_t maxDisplaced = 64;
    const uint64_t unwrapped = wrap == RowWrap::kept
                                   ? ~uint64_t{0}
                                   : ~(Row::softWrappedBit | Row::continuesPreviousBit);
    // The row words of a page lie side by side, so the region can be indexed from its first row.
    Row* rows = &first.row();
    // Cannot go below zero, since rotate limits count to span. It is 0 when the whole region is
    // replaced, and then only the clearing at the end runs.
    const uint32_t moved = static_cast<uint32_t>(span - count);
    if (moved != 0 && count <= maxDisplaced) {
        uint64_t displaced[maxDisplaced];
        if (up) {
            for (uint32_t k = 0; k < count; ++k) displaced[k] = rows[k].raw & unwrapped;
            for (uint32_t r = 0; r < moved; ++r) {
                rows[r].raw = (rows[r + count].raw & unwrapped) | Row::dirtyBit;
            }
            // The displaced words have to be kept, as each holds the offset of a row's cells:
            // losing one would leave two rows sharing the same cells. With span 5 and count 2,
            // rows 0-2 take old 2-4, row 3 takes old 1 (3 % 2) and row 4 takes old 0 (4 % 2).
            for (uint32_t r = moved; r < span; ++r) rows[r].raw = displaced[r % count];
        } else {
            for (uint32_t k = 0; k < count; ++k) displaced[k] = rows[moved + k].raw & unwrapped;
            for (uint32_t r = span; r-- > count;) {
                rows[r].raw = (rows[r - count].raw & unwrapped) | Row::dirtyBit;
            }
            for (uint32_t r = 0; r < count; ++r) {
                // Mirrored case with span 5 and count 2: displaced holds old rows 3 and 4. Row 0
                // gets index 1 - 4 % 2 = 1, old row 4; row 1 gets index 1 - 3 % 2 = 0, old row 3.
                rows[r].raw = displaced[count - 1 - (span - 1 - r) % count];
            }
        }
    } else if (moved != 0) {
        // Longer moves than the buffer holds: the exchanges one by one.
        auto exchange = [rows, unwrapped](uint32_t dst, uint32_t src) noexcept {
            rows[dst].raw &= unwrapped;
            rows[src].raw &= unwrapped;
            std::swap(rows[dst].raw, rows[src].raw);
            rows[dst].raw |= Row::dirtyBit;
        };
        if (up) {
            for (uint32_t r = 0; r < moved; ++r) exchange(r, r + count);
        } else {
            for (uint32_t r = span; r-- > count;) exchange(r, r - count);
        }
    }
    // Cleared in the order moveRow's callers clear them: downwards when moving up.
    const uint16_t right = static_cast<uint16_t>(cols() - 1);
    // Runs only once the words are in place, because the cells to clear are those that the
    // displaced words brought along.
    auto clear = [&](uint32_t r) noexcept {
        clearRow(RowRef{first.node, static_cast<uint16_t>(first.y + r)}, 0, right, blank);
    };
    if (up) {
        for (uint32_t r = moved; r < span; ++r) clear(r);
    } else {
        for (uint32_t r = count; r-- > 0;) clear(r);
    }
}

// --- scrolling

Status Screen::cursorScrollUp() noexcept {
    // Brings a blank row to the cursor's row while the rows above go up by one. Above the last
    // row, the list grows and the rows below the cursor are put back; on the last row, the rows
    // rotate in place without scrollback, or the list grows and the cursor follows to its end. The
    // cursor keeps its screen position in each case.
    cursor_.row->set_dirty(true);
    const uint16_t last = static_cast<uint16_t>(rows() - 1);
    const uint16_t x = cursor_.x;
    const uint16_t y = cursor_.y;
    if (y < last) {
        Result<PageNode*> grown = pages_.grow();
        if (!grown) {
            return grown.error();
        }
        // After a garbage mark the cursor's ids can no longer be relied on, so the style and link
        // are registered again before the pin is used.
        if (cursor_.pin->garbage) {
            cursor_.pin->garbage = false;
            cursorPageReplaced();
        }
        // The rows below the region went up with the rest; put them back and bring the grown
        // blank row to the cursor's row.
        scrollRows(y, last, false, Cell{});
        // Ends at last - 1 because the text to follow stood on y to last - 1 after the growth; row
        // last held only the new blank.
        shiftPinsDown(y, static_cast<uint16_t>(last - 1));
        if (cursor_.pin->garbage) {
            cursor_.pin->garbage = false;
            cursorPageReplaced();
        }
        cursorAbsolute(x, y);
    } else {
        imagesMoved();
        if (noScrollback) {
            scrollRows(0, last, true, Cell{});
            shiftPinsUp(0, last, true);
            refreshCursorCache();
        } else {
            Result<PageNode*> grown = pages_.grow();
            if (!grown) {
                return grown.error();
            }
            if (cursor_.pin->garbage) {
                cursor_.pin->garbage = false;
                cursorPageReplaced();
            }
            // The active area's last row is the list's last row.
            PageNode* lastNode = pages_.last();
            moveCursorTo(Pin{lastNode, static_cast<uint16_t>(lastNode->rows() - 1), x, false});
            cursor_.x = x;
            cursor_.y = last;
            Row& row = *cursor_.row;
            if (blankCell() != Cell{}) {
                zaririrovi::clearCells(cursor_.pin->node->access(), cursor_.pin->y, 0, cols());
            }
            // The known-blank mark lets eraseRows and scrollIntoScrollback pass over the row
            // without reading its cells.
            row.raw = row.cells_offset() | Row::dirtyBit | Row::knownBlankBit;
        }
    }
    const Cell blank = blankCell();
    if (cursor_.styleId != 0 && !blank.isZero()) {
        zaririrovi::clearCells(cursor_.pin->node->access(), cursor_.pin->y, 0, cols(), blank);
        // Without this, a later plain erase would take the row for blank already and leave the
        // colour on screen.
        cursor_.row->set_known_blank(false);
    }
    return Status::success();
}

// n is the distance from the cursor up to the region's top, not the number of rows to scroll, and
// may not exceed cursor_.y. With the cursor on row 10 and n = 4, rows 6-10 scroll by one and old
// row 6 is lost; nothing enters the scrollback.
void Screen::scrollRegionUp(uint16_t n) noexcept {
    const uint16_t top = static_cast<uint16_t>(cursor_.y - n);
    // The new bottom row takes the erase blank like every other scroll (the terminal
    // advertises background colour erase).
    scrollRows(top, cursor_.y, true, blankCell());
    shiftPinsUp(top, cursor_.y, false);
    refreshCursorCache();
}

// Moves pins on active rows top to bottom along with text that went down one row. The cursor's pin
// is left out because its callers place it themselves. A pin on a page's last row goes to the
// first row of the next page, with its column limited to that page's width.
void Screen::shiftPinsDown(uint16_t top, uint16_t bottom) noexcept {
    for (Pin* pin : pages_.trackedPins().entries()) {
        if (pin == cursor_.pin || pin->garbage) {
            continue;
        }
        const std::optional<Point> at = pages_.pointFromPin(PointTag::active, *pin);
        if (!at || at->y < top || at->y > bottom) {
            continue;
        }
        if (pin->y + 1u < pin->node->rows()) {
            pin->y += 1;
        } else if (pin->node->next != nullptr) {
            pin->node = pin->node->next;
            pin->y = 0;
            pin->x = std::min<uint16_t>(pin->x, static_cast<uint16_t>(pin->node->cols() - 1));
        }
    }
}

// crossTop matters only for a pin on the region's top row when that row is also the first of its
// page. True lets the pin go to the page before; false leaves it on its row, at column 0.
void Screen::shiftPinsUp(uint16_t top, uint16_t bottom, bool crossTop) noexcept {
    for (Pin* pin : pages_.trackedPins().entries()) {
        if (pin == cursor_.pin || pin->garbage) {
            continue;
        }
        const std::optional<Point> at = pages_.pointFromPin(PointTag::active, *pin);
        if (!at || at->y < top || at->y > bottom) {
            continue;
        }
        if (pin->y > 0) {
            pin->y -= 1;
        } else if (pin->node->prev == nullptr || (at->y == top && !crossTop)) {
            pin->x = 0;
        } else {
            pin->node = pin->node->prev;
            pin->y = static_cast<uint16_t>(pin->node->rows() - 1);
            pin->x = std::min<uint16_t>(pin->x, static_cast<uint16_t>(pin->node->cols() - 1));
        }
    }
    // A pinned viewport's cached row follows its pin.
    if (pages_.viewportKind() == ViewportKind::pin && pages_.viewportRowCache()) {
        // The cached row counts from the top of the whole list, so active row y is history + y.
        // With 1000 rows in total and 24 on screen, history is 976; scrolling rows 0-23 turns a
        // cached 980 into 979 and leaves 975 alone.
        const uint64_t history = pages_.totalRows() - rows();
        const uint64_t cached = *pages_.viewportRowCache();
        if (cached > 0 && cached >= history + top && cached <= history + bottom) {
            pages_.setViewportRowCache(cached - 1);
        }
    }
}

// Pushes the screen's content into history by growing the list, without the blank rows at the
// bottom: on 24 rows with 10 blank ones at the end, it grows 14 times. An entirely blank screen
// adds nothing.
Status Screen::scrollIntoScrollback() noexcept {
    uint16_t blankRows = 0;
    for (int32_t y = rows() - 1; y >= 0; --y) {
        const RowRef ref = activeRow(static_cast<uint16_t>(y));
        const Row& row = ref.row();
        bool blank = row.known_blank();
        // A missing known-blank mark proves nothing, so the cells are read. One that lacks the
        // text tag or is not narrow counts as content even when its codepoint is 0.
        if (!blank) {
            blank = true;
            const Cell* cells = ref.cells();
            for (uint16_t x = 0; x < cols() && blank; ++x) {
                blank = cells[x].codepoint() == 0 && cells[x].hasTextTag() &&
                        cells[x].width_kind() == WidthKind::narrow;
            }
        }
        if (!blank) {
            break;
        }
        ++blankRows;
    }
    if (blankRows == rows()) {
        return Status::success();
    }
    // Kept for comparison after the growth, to tell whether the cursor needs only a new position
    // or its registrations as well.
    PageNode* node = cursor_.pin->node;
    Status result;
    for (uint32_t i = 0; i < uint32_t{rows()} - blankRows; ++i) {
        Result<PageNode*> grown = pages_.grow();
        if (!grown) {
            result = grown.error();
            break;
        }
    }
    // Runs after a failed growth too, since earlier passes may already have moved rows; the error
    // is returned only once the cursor is consistent again.
    if (cursor_.pin->node == node && !cursor_.pin->garbage) {
        cursorReload();
    } else {
        cursor_.pin->garbage = false;
        cursorPageReplaced();
    }
    return result;
}

}  // namespace zaririrovi

namespace zaririrovi {

namespace {

// Re-keys the map entries of two cells that exchanged places (either may have none).
template <typename Value, unsigned LoadPercent>
void swapMapEntries(OffsetHashMap<Value, LoadPercent>& map, std::byte* base, uint32_t keyA, bool hasA, uint32_t keyB,
                    bool hasB) noexcept {
    // Both values are taken out before either is put back, because storing under the other key
    // first would overwrite that cell's entry. If only one cell has an entry, it simply changes
    // its key.
    Value valueA{};
    Value valueB{};
    if (hasA) {
        // hasA means that the key is present, so getOrPut finds the entry here and does not insert
        // one.
        valueA = *map.getOrPut(base, keyA)->value;
        map.remove(base, keyA);
    }
    if (hasB) {
        valueB = *map.getOrPut(base, keyB)->value;
        map.remove(base, keyB);
    }
    // Room was freed above, so the re-insertions cannot fail.
    if (hasA) {
        *map.getOrPut(base, keyB)->value = valueA;
    }
    if (hasB) {
        *map.getOrPut(base, keyA)->value = valueB;
    }
}

}  // namespace

// Grapheme and hyperlink entries are keyed by the cell's offset in the page, not by its content.
// Exchanging the raw words alone would leave those entries with the old positions, so they are
// re-keyed first, while the flags in the cells still tell which one has an entry.
void Screen::swapCells(Page& page, uint16_t y, uint16_t a, uint16_t b) noexcept {
    Row& row = page.row(y);
    Cell* cells = page.cells(row);
    Cell& ca = cells[a];
    Cell& cb = cells[b];
    const uint32_t keyA = page.offsetOf(ca);
    const uint32_t keyB = page.offsetOf(cb);
    const bool graphemeA = ca.content_tag() == ContentTag::textWithGrapheme;
    const bool graphemeB = cb.content_tag() == ContentTag::textWithGrapheme;
    if (graphemeA || graphemeB) {
        swapMapEntries(page.graphemeMap, page.memory, keyA, graphemeA, keyB, graphemeB);
    }
    if (ca.has_hyperlink() || cb.has_hyperlink()) {
        swapMapEntries(page.hyperlinkMap, page.memory, keyA, ca.has_hyperlink(), keyB,
                       cb.has_hyperlink());
    }
    std::swap(ca.raw, cb.raw);
}

}  // namespace zaririrovi
