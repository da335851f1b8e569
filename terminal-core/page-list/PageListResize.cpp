// Resizing a page list: the choice and order of re-wrapping and plain resizing, and the plain
// resize in which every row keeps its identity.
#include <algorithm>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "page/PageContent.h"

namespace zaririrovi {

namespace {

// The height trim stops at a row with a tracked pin. Below the cursor only the cursor's row
// and text may stop it: the pins on the blank rows it is to remove (a saved cursor, say) move
// up, row by row, to the last row kept, so no output goes into the scrollback while blank
// rows below the cursor could go instead.
void liftPinsOffTrailingBlankRows(PageList& list, uint16_t count,
                                  const PageListResizeCursor& cursor) noexcept {
    // The cursor's row is held as a copy of the pin. If the cursor's position yields no pin,
    // nothing is lifted, because there is no row to stop at.
    const std::optional<Pin> cursorRow =
        cursor.pin != nullptr ? std::optional<Pin>(*cursor.pin)
                              : list.pin(Point{PointTag::active, cursor.x, cursor.y});
    PageNode* node = list.last();
    while (node != nullptr && node->rows() == 0) {
        node = node->prev;
    }
    if (node == nullptr || !cursorRow) {
        return;
    }
    auto y = static_cast<uint16_t>(node->rows() - 1);
    // The walk covers at most the rows that the trim may remove. Shrinking 24 rows to 20 with the
    // cursor on row 18 and blank rows below it gives count 4: pins on row 23 move to 22, 21, 20
    // and at last 19, which frees rows 20 to 23.
    for (uint16_t walked = 0; walked < count; ++walked) {
        if (cursorRow->node == node && cursorRow->y == y) {
            return;
        }
        const Page& page = node->access();
        const Row& row = page.row(y);
        if (!row.known_blank() && Cell::anyHasText(page.cells(row), page.cols)) {
            return;
        }
        // The row above may be on an earlier page, and pages without rows are passed over to find
        // it. At the top of the list there is nowhere to lift to, so the walk ends.
        PageNode* above = node;
        uint16_t aboveY = y;
        if (y > 0) {
            aboveY = static_cast<uint16_t>(y - 1);
        } else {
            above = node->prev;
            while (above != nullptr && above->rows() == 0) {
                above = above->prev;
            }
            if (above == nullptr) {
                return;
            }
            aboveY = static_cast<uint16_t>(above->rows() - 1);
        }
        // Pins keep their column; just the node and row change. Those gathered from lower rows are
        // moved along again in the next round.
        for (Pin* record : list.trackedPins().entries()) {
            if (record->node == node && record->y == y) {
                record->node = above;
                record->y = aboveY;
            }
        }
        node = above;
        y = aboveY;
    }
}

}  // namespace

PageList::ScrollbackLimits PageList::limits() const noexcept {
    return {maxBytes_, minMaxBytes_, maxScrollbackRows_, minScrollbackRows_};
}

// Undoes updateMinimumLimits when a resize fails, so that the minimums do not describe a size that
// was not reached.
void PageList::restoreLimits(const ScrollbackLimits& saved) noexcept {
    maxBytes_ = saved.maxBytes;
    minMaxBytes_ = saved.minMaxBytes;
    maxScrollbackRows_ = saved.maxRows;
    minScrollbackRows_ = saved.minRows;
}

// Sets the least byte and row limits for the new size. If a standard page holds 100 rows at the
// new width and the screen has 250, the rows need 3 pages, and one more makes 4. When one page can
// hold the whole screen, two pages are the minimum. The test for 0 guards the division.
void PageList::updateMinimumLimits(uint16_t newCols, uint16_t newRows) noexcept {
    Result<PageCapacity> adjusted = PageCapacity::standard().adjust(newCols);
    const uint64_t perPage = adjusted ? adjusted->rows : 215;
    if (perPage != 0 && perPage < newRows) {
        minMaxBytes_ = standardPageSize * ((newRows + perPage - 1) / perPage + 1);
    } else {
        minMaxBytes_ = standardPageSize * 2;
    }
    minScrollbackRows_ = perPage;
}

// Links node in front of anchor. last_ cannot change here, and totalRows_ is not touched: a caller
// that brings in new rows, rather than moved ones, has to count them itself.
void PageList::insertBefore(PageNode* anchor, PageNode* node) noexcept {
    noteReshape();
    node->next = anchor;
    node->prev = anchor->prev;
    if (anchor->prev != nullptr) {
        anchor->prev->next = node;
    } else {
        first_ = node;
    }
    anchor->prev = node;
}

bool PageList::pinOnRow(const PageNode* node, uint16_t y) const noexcept {
    for (const Pin* record : trackedPins_.entries()) {
        if (record->node == node && record->y == y) {
            return true;
        }
    }
    return false;
}

// Changes width, height or both; a missing value keeps the present one, and zero is refused. With
// reflow, the order depends on the direction: growing wider wraps first and then sets the height,
// while growing narrower sets the height first at the old width and wraps afterwards.
Status PageList::resize(const PageListResizeRequest& request) noexcept {
    noteReshape();
    clearStaleRows(last_);
    bumpChangeCounter();
    viewportRowCache_.reset();
    if ((request.cols && *request.cols == 0) || (request.rows && *request.rows == 0)) {
        return CoreError::invalidValue;
    }
    if (!request.reflow) {
        if (Status status = resizeWithoutReflow(request); !status) {
            return status;
        }
    } else {
        // With reflow the minimum limits are set here once, for the final size.
        // resizeWithoutReflow leaves them alone in that case, since its height step for a narrower
        // screen still runs with the old width.
        const ScrollbackLimits saved = limits();
        const uint16_t newCols = request.cols.value_or(cols_);
        const uint16_t newRows = request.rows.value_or(rows_);
        updateMinimumLimits(newCols, newRows);
        Status status;
        if (newCols > cols_) {
            status = reflow(newCols, request);
            if (status) {
                status = resizeWithoutReflow(request);
            }
        } else if (newCols < cols_) {
            PageListResizeRequest heightOnly = request;
            // Giving the present width makes the inner call skip its width step, so the narrowing
            // is left to reflow.
            heightOnly.cols = cols_;
            status = resizeWithoutReflow(heightOnly);
            if (status) {
                status = reflow(newCols, request);
            }
        } else {
            status = resizeWithoutReflow(request);
        }
        if (!status) {
            restoreLimits(saved);
            return status;
        }
        // The resize can bring the pinned row into the active area; the viewport then goes back to
        // following that area.
        if (viewportKind_ == ViewportKind::pin && inActiveArea(*viewportPin_)) {
            viewportKind_ = ViewportKind::active;
        }
    }
    prune(PruneMode::rows);
    return Status::success();
}

// Serves both as the whole resize without reflow and as the height step of one with reflow. Width
// comes before height, and the limits are saved so that a failure in either can put them back.
Status PageList::resizeWithoutReflow(const PageListResizeRequest& request) noexcept {
    noteReshape();
    clearStaleRows(last_);
    const uint16_t newCols = request.cols.value_or(cols_);
    const uint16_t newRows = request.rows.value_or(rows_);
    if (newCols == 0 || newRows == 0) {
        return CoreError::invalidValue;
    }
    const ScrollbackLimits saved = limits();
    // The minimums have to be in place before the columns grow, because dropRowsPastByteLimit
    // works out its budget from minMaxBytes_.
    if (!request.reflow) {
        updateMinimumLimits(newCols, newRows);
    }
    if (newCols > cols_) {
        if (Status status = growColsWithoutReflow(newCols); !status) {
            restoreLimits(saved);
            return status;
        }
    } else if (newCols < cols_) {
        shrinkColsWithoutReflow(newCols);
    }
    if (newRows > rows_) {
        if (Status status = growRows(newRows, request); !status) {
            restoreLimits(saved);
            return status;
        }
    } else if (newRows < rows_) {
        // Without a cursor no pins are lifted, and a pin on a trailing blank row then stops the
        // trim in shrinkRows.
        if (request.cursor) {
            liftPinsOffTrailingBlankRows(*this, static_cast<uint16_t>(rows_ - newRows),
                                         *request.cursor);
        }
        shrinkRows(newRows);
    }
    return Status::success();
}

// --- width

namespace {

// Whether node's page must be copied into new pages to become newCols wide.
bool needsRebuild(PageNode* node, uint16_t oldCols, uint16_t newCols) noexcept {
    // A page whose capacity is wide enough can be widened by changing its width in use, unless the
    // spacer head check below finds one.
    if (node->header().capacity.cols < newCols) {
        return true;
    }
    // Guards the index oldCols - 1, which has no cell to name when there are no columns.
    if (oldCols == 0) {
        return false;
    }
    // A wide character's spacer head at the old edge needs the rebuilding copy, which turns it
    // into a plain blank.
    const Page& page = node->access();
    for (uint16_t y = 0; y < page.rows; ++y) {
        const Row& row = page.row(y);
        if (!row.known_blank() &&
            page.cells(row)[oldCols - 1].width_kind() == WidthKind::spacerHead) {
            return true;
        }
    }
    return false;
}

}  // namespace

PageCapacity PageList::widerCapacity(const Page& page, uint16_t newCols) const noexcept {
    if (Result<PageCapacity> adjusted = page.capacity.adjust(newCols); adjusted) {
        return *adjusted;
    }
    // Rows too wide for a standard page: big pages of at most the active height, so that a
    // byte limit can keep little more than the active area.
    PageCapacity capacity = page.capacity;
    capacity.cols = newCols;
    // With 120 rows in use, room for 200 and an active height of 40, the new pages hold 40 rows
    // and the old page becomes three. The lower bound of 1 covers an empty page: rebuildWider
    // steps by this number and would not advance with 0.
    capacity.rows = std::min<uint16_t>({page.rows, page.capacity.rows, rows_});
    capacity.rows = std::max<uint16_t>(capacity.rows, 1);
    return capacity;
}

// Removes the first n rows by moving row records, not cells, since a row holds the offset of its
// own cells. With 10 rows and n = 3, rows 3 to 9 become 0 to 6, and the old first three land on 7
// to 9, where they are reset. n must not exceed the rows in use, and the caller corrects
// totalRows_.
void PageList::dropLeadingRows(PageNode* node, uint16_t n) noexcept {
    noteReshape();
    Page& page = node->access();
    const uint16_t total = page.rows;
    Row* array = page.rowArray();
    std::rotate(array, array + n, array + total);
    // The kept rows now stand at other positions, so they are marked dirty even though their cells
    // did not change.
    for (uint16_t y = 0; y < total - n; ++y) {
        array[y].set_dirty(true);
    }
    for (uint16_t y = static_cast<uint16_t>(total - n); y < total; ++y) {
        resetRow(page, y);
    }
    for (Pin* record : trackedPins_.entries()) {
        if (record->node != node) {
            continue;
        }
        // A pin on a dropped row goes to the top left of what remains; with n = 3, one on row 5
        // goes to row 2.
        if (record->y < n) {
            *record = Pin{node, 0, 0, true};
        } else {
            record->y = static_cast<uint16_t>(record->y - n);
        }
    }
    page.rows = static_cast<uint16_t>(total - n);
}

// Drops the oldest rows that would not fit the byte limit at the new width, before
// growColsWithoutReflow copies pages, so these rows are not widened first. It must run while cols_
// still holds the old width.
void PageList::dropRowsPastByteLimit(uint16_t oldCols, uint16_t newCols) noexcept {
    if (maxBytes_ == noLimit) {
        return;
    }
    const uint64_t limit = std::max(maxBytes_, minMaxBytes_);
    // A spare node takes up one standard page of the limit. The comparison below keeps the
    // subtraction from wrapping when the limit is smaller than that.
    const uint64_t spareBytes = spareNode_ != nullptr ? standardPageSize : 0;
    const uint64_t budget = limit > spareBytes ? limit - spareBytes : 0;
    // Rows from here on always stay: the active area, and the row a pinned viewport shows.
    Pin keep = activeTop();
    if (viewportKind_ == ViewportKind::pin && !inActiveArea(*viewportPin_)) {
        keep = *viewportPin_;
    }

    // Backwards, adding up what each page takes once widened, until the budget is spent.
    uint64_t spent = 0;
    bool keepSeen = false;
    PageNode* boundary = nullptr;  // the first node kept (null: keep everything)
    uint16_t boundaryY = 0;        // its first row kept
    for (PageNode* node = last_; node != nullptr; node = node->prev) {
        // optional counts the rows at the top of this page that may go: none on pages after the
        // one holding keep, keep.y on that page, and the whole page before it.
        const uint16_t rows = node->rows();
        uint16_t optional = keepSeen ? rows : 0;
        if (node == keep.node) {
            keepSeen = true;
            optional = keep.y;
        }
        const bool rebuild = needsRebuild(node, oldCols, newCols);
        const PageCapacity capacity =
            rebuild ? widerCapacity(node->access(), newCols) : node->header().capacity;
        const uint64_t perPage = std::max(capacity.pageSize(), standardPageSize);
        // What a page costs with kept rows left: one that is not rebuilt costs its present size
        // whatever is kept, while a rebuilt one is counted in whole new pages. 250 rows at 100 per
        // page cost three pages, and no rows still cost one.
        auto bytesFor = [&](uint64_t kept) -> uint64_t {
            if (!rebuild) {
                return node->bigPage ? node->access().memorySize : standardPageSize;
            }
            return std::max<uint64_t>((kept + capacity.rows - 1) / capacity.rows, 1) * perPage;
        };
        const uint64_t whole = bytesFor(rows);
        // Pages with nothing optional are counted even when they go past the budget, so that the
        // rows that must stay do stay.
        if (optional == 0 || spent + whole <= budget) {
            spent += whole;
            continue;
        }
        // The budget ends within this page. Take 400 rows of which the first 350 are optional, new
        // pages of 100 rows and budget left for two and a half of them: 200 rows fit, 50 of those
        // are mandatory, so 150 optional ones are kept and the cut is at row 200.
        const uint16_t mandatory = static_cast<uint16_t>(rows - optional);
        uint64_t kept = 0;
        if (rebuild && spent < budget) {
            const uint64_t fitting = (budget - spent) / perPage * capacity.rows;
            kept = fitting > mandatory ? std::min<uint64_t>(fitting - mandatory, optional) : 0;
        } else if (!rebuild && mandatory > 0) {
            kept = optional;  // a page that keeps its size is not worth cutting
        }
        const uint16_t first = static_cast<uint16_t>(optional - kept);
        // Nothing of this page is kept. That takes a page lying wholly before the one with keep,
        // so there is a next node to start from.
        if (first == rows) {
            boundary = node->next;
            boundaryY = 0;
        } else {
            boundary = node;
            boundaryY = first;
        }
        break;
    }
    if (boundary == nullptr || (boundary == first_ && boundaryY == 0)) {
        return;
    }

    bumpChangeCounter();
    uint64_t dropped = 0;
    // Whole pages go from the front. Their pins are moved to the boundary page before the node is
    // unlinked and destroyed, so no tracked pin is left on a dead node.
    while (first_ != boundary) {
        PageNode* node = first_;
        evacuatePins(node, boundary);
        unlink(node);
        dropped += node->rows();
        destroyNode(node);
    }
    if (boundaryY > 0) {
        dropLeadingRows(boundary, boundaryY);
        dropped += boundaryY;
    }
    totalRows_ -= dropped;
    fixViewportAfterDrop(dropped);
}

// Goes from front to back, so when a page is rebuilt the page before it is already as wide and can
// take rows from it.
Status PageList::growColsWithoutReflow(uint16_t newCols) noexcept {
    const uint16_t oldCols = cols_;
    dropRowsPastByteLimit(oldCols, newCols);
    cols_ = newCols;
    for (PageNode* node = first_; node != nullptr;) {
        // Read ahead of the rebuild, which destroys node when it succeeds.
        PageNode* next = node->next;
        const bool rebuild = needsRebuild(node, oldCols, newCols);
        if (!rebuild) {
            node->header().cols = newCols;
        } else if (Status status = rebuildWider(node, oldCols, newCols); !status) {
            // Pages already widened only changed their size in use: cells past the old width
            // are blank, so they can narrow back.
            for (PageNode* widened = first_; widened != nullptr; widened = widened->next) {
                widened->header().cols = oldCols;
            }
            cols_ = oldCols;
            return status;
        }
        node = next;
    }
    return Status::success();
}

// Copies rows from the top of node to the free end of the previous page and returns how many
// fitted. Node keeps its own copies, which is what lets takeBackMovedRows undo the move. With 90
// of 100 rows in use before and 40 in node, 10 are copied to rows 90 to 99.
uint16_t PageList::moveRowsIntoPrevious(PageNode* node, uint16_t oldCols) noexcept {
    PageNode* prev = node->prev;
    if (prev == nullptr) {
        return 0;
    }
    Page& before = prev->access();
    Page& source = node->access();
    const uint16_t first = before.rows;
    const auto want =
        static_cast<uint16_t>(std::min<uint32_t>(before.capacity.rows - first, source.rows));
    uint16_t moved = 0;
    for (; moved < want; ++moved) {
        const auto y = static_cast<uint16_t>(first + moved);
        // The row is brought into use before it is written and taken out again if the copy fails.
        before.rows = static_cast<uint16_t>(y + 1);
        if (!cloneRowFrom(before, source, y, moved, 0, oldCols).ok()) {
            // The row stays where it was and the moving ends here.
            resetRow(before, y);
            before.rows = y;
            break;
        }
        Row& dst = before.row(y);
        // The flags come from the source row, but the cells offset stays the target's own; taking
        // over the whole value would point the row at a place that belongs to the other page.
        dst.raw = (source.row(moved).raw & Row::flagsMask) | (dst.raw & Row::cellsOffsetMask);
    }
    return moved;
}

// Removes the copies from the end of the previous page, last one first. A count above 0 implies
// that there is a previous page.
void PageList::takeBackMovedRows(PageNode* node, uint16_t moved) noexcept {
    if (moved == 0) {
        return;
    }
    Page& before = node->prev->access();
    for (uint16_t i = 0; i < moved; ++i) {
        before.rows = static_cast<uint16_t>(before.rows - 1);
        resetRow(before, before.rows);
    }
}

// Replaces node with pages of newCols columns, after filling up the page before it. Pins follow
// their rows, and totalRows_ stays the same because rows are moved, not added. If memory runs out,
// node and the rows of the page before it are as they were.
Status PageList::rebuildWider(PageNode* node, uint16_t oldCols, uint16_t newCols) noexcept {
    Page& old = node->access();
    if (old.rows == 0) {
        // An empty page has nothing to carry over.
        PageNode* heir = node->prev != nullptr ? node->prev : node->next;
        // A neighbour takes over the pins of an empty page. The sole page of the list has no
        // neighbour and goes on below, to be replaced by an empty wide one.
        if (heir != nullptr) {
            evacuatePins(node, heir);
            unlink(node);
            destroyNode(node);
            return Status::success();
        }
    }
    const PageCapacity capacity = widerCapacity(old, newCols);

    // The previous page (already as wide) first takes rows from the top while it has room.
    const uint16_t prevRowsBefore = node->prev != nullptr ? node->prev->header().rows : 0;
    const uint16_t moved = moveRowsIntoPrevious(node, oldCols);
    const auto remaining = static_cast<uint16_t>(old.rows - moved);

    // Every new page is allocated before the rest is copied, so that running out of memory
    // leaves the page as it was (the rows moved above go back).
    PageNode* chainFirst = nullptr;
    PageNode* chainLast = nullptr;
    // An empty page still becomes one (empty) page.
    const uint32_t rowsToCopy = std::max<uint32_t>(remaining, moved == 0 ? 1 : 0);
    // 250 remaining rows at 100 per page make pages with 100, 100 and 50 rows in use. If the
    // previous page took all the rows, the loop does not run and the chain stays empty.
    for (uint32_t y = 0; y < rowsToCopy; y += capacity.rows) {
        const auto inUse = static_cast<uint16_t>(std::min<uint32_t>(capacity.rows, remaining - y));
        PageNode* fresh = takeSpareFor(capacity);
        if (fresh == nullptr) {
            Result<PageNode*> made = makeNode(capacity, inUse);
            if (!made) {
                // The chain is not linked into the list yet, so it can be destroyed without
                // repairing neighbours or pins.
                destroyNodeChain(chainFirst);
                takeBackMovedRows(node, moved);
                return made.error();
            }
            fresh = *made;
        }
        // A spare page is taken by capacity alone, so its rows in use have to be set here.
        fresh->header().rows = inUse;
        fresh->header().cols = newCols;
        fresh->prev = chainLast;
        fresh->next = nullptr;
        (chainLast != nullptr ? chainLast->next : chainFirst) = fresh;
        chainLast = fresh;
    }

    Page& source = node->access();
    PageNode* target = chainFirst;
    // y runs through the source rows not moved to the previous page, while row counts within the
    // target page and starts again at 0 on the next one.
    for (uint16_t y = moved, row = 0; y < source.rows; ++y, ++row) {
        if (row == capacity.rows) {
            target = target->next;
            row = 0;
        }
        Page& page = target->access();
        RowCopyResult copied = cloneRowFrom(page, source, row, y, 0, oldCols);
        if (!copied.ok()) {
            // Cannot run out of room in a page cut for the same rows; should it happen the row
            // is copied without what does not fit rather than lost.
            logMessage(LogLevel::warning, LogScope::pageList,
                       "unexpected cloneRowFrom failure during resizeWithoutReflowGrowCols: ",
                       copied.status.error());
            (void)cloneRowDegrading(page, source, row, y, 0, oldCols);
        }
        Row& dst = page.row(row);
        dst.raw = (source.row(y).raw & Row::flagsMask) | (dst.raw & Row::cellsOffsetMask);
    }

    for (Pin* record : trackedPins_.entries()) {
        if (record->node != node) {
            continue;
        }
        // Follows the same division as the rows. If the previous page had 90 rows and took 10, a
        // pin on row 4 goes to its row 94; a pin on row 135 becomes 125 and, at 100 rows per page,
        // lands on row 25 of the second new page. A row past the end counts as the last one.
        uint16_t y = std::min<uint16_t>(record->y, source.rows == 0 ? 0 : source.rows - 1);
        if (y < moved) {
            record->node = node->prev;
            record->y = static_cast<uint16_t>(prevRowsBefore + y);
            continue;
        }
        y = static_cast<uint16_t>(y - moved);
        PageNode* chunk = chainFirst;
        while (y >= capacity.rows && chunk->next != nullptr) {
            y = static_cast<uint16_t>(y - capacity.rows);
            chunk = chunk->next;
        }
        record->node = chunk;
        record->y = y;
    }
    // Inserting in chain order, each in front of node, keeps the rows in order. The next pointer
    // is read first because insertBefore overwrites it.
    for (PageNode* fresh = chainFirst; fresh != nullptr;) {
        PageNode* next = fresh->next;
        insertBefore(node, fresh);
        fresh = next;
    }
    unlink(node);
    destroyNode(node);
    return Status::success();
}

// Cuts the columns in place. It allocates no pages and returns no status, and page capacities stay
// as they are, so growing back within them can reuse the pages.
void PageList::shrinkColsWithoutReflow(uint16_t newCols) noexcept {
    for (PageNode* node = first_; node != nullptr; node = node->next) {
        Page& page = node->access();
        if (page.cols > newCols) {
            for (uint16_t y = 0; y < page.rows; ++y) {
                Row& row = page.row(y);
                if (row.known_blank()) {
                    continue;
                }
                // A wide character whose tail would be cut goes whole.
                const bool wideAtEdge =
                    page.cells(row)[newCols - 1].width_kind() == WidthKind::wide;
                // Going from 80 columns to 40 with a wide character at column 39, the cut is at 39
                // and 41 cells are cleared. Clearing has to come before page.cols shrinks, as the
                // count depends on the old width; the blanks it leaves are what a later widening
                // in place brings back into view.
                const auto cut = static_cast<uint16_t>(wideAtEdge ? newCols - 1 : newCols);
                clearCells(page, y, cut, static_cast<uint16_t>(page.cols - cut));
            }
        }
        page.cols = newCols;
    }
    for (Pin* record : trackedPins_.entries()) {
        if (record->x >= newCols) {
            record->x = static_cast<uint16_t>(newCols - 1);
        }
    }
    cols_ = newCols;
}

// --- height

Status PageList::growRows(uint16_t newRows, const PageListResizeRequest& request) noexcept {
    const uint16_t oldRows = rows_;
    rows_ = newRows;
    // With the cursor on the last row, or no cursor given, the taller screen takes rows from the
    // scrollback. Growing from 24 to 30 with 28 rows in the list appends just 2; the other case
    // appends 6 below the present rows whatever the scrollback holds.
    const bool fromScrollback =
        request.anchorCursor && (!request.cursor || request.cursor->y + 1 >= oldRows);
    auto fail = [&](CoreError error) {
        // Rows were only added, so the list still holds the old height.
        rows_ = oldRows;
        return Status(error);
    };
    if (fromScrollback) {
        while (totalRows_ < newRows) {
            if (Result<PageNode*> grown = grow(); !grown) {
                return fail(grown.error());
            }
        }
        if (viewportKind_ == ViewportKind::pin && inActiveArea(*viewportPin_)) {
            viewportKind_ = ViewportKind::active;
        }
        return Status::success();
    }
    for (uint32_t n = oldRows; n < newRows; ++n) {
        if (Result<PageNode*> grown = grow(); !grown) {
            return fail(grown.error());
        }
    }
    return Status::success();
}

// Removes blank rows without pins from the bottom, at most as many as the height shrinks by. From
// 24 to 20 with three such rows, three are removed and the fourth line of difference passes from
// the active area into the scrollback. newRows must not exceed rows_.
void PageList::shrinkRows(uint16_t newRows) noexcept {
    const uint64_t removable = rows_ - newRows;
    uint64_t removed = 0;
    PageNode* renumbered = nullptr;
    while (removed < removable && last_ != nullptr) {
        PageNode* node = last_;
        // An empty last page goes without counting as a removed row, since it adds nothing to
        // totalRows_.
        if (node->rows() == 0) {
            if (node->prev == nullptr) {
                break;
            }
            evacuatePins(node, node->prev);
            unlink(node);
            destroyNode(node);
            continue;
        }
        const auto y = static_cast<uint16_t>(node->rows() - 1);
        Page& page = node->access();
        const Row& row = page.row(y);
        if ((!row.known_blank() && Cell::anyHasText(page.cells(row), page.cols)) ||
            pinOnRow(node, y)) {
            break;
        }
        // A page that loses rows but stays gets one new serial, however many rows it loses;
        // renumbered remembers that it already has it.
        if (page.rows >= 2 && renumbered != node) {
            node->serial = takeSerial();
            renumbered = node;
        }
        resetRow(page, y);
        page.rows -= 1;
        removed += 1;
        if (page.rows == 0) {
            PageNode* heir = node->prev != nullptr ? node->prev : node->next;
            if (heir == nullptr) {
                // The row was reset above, so the page stays with one blank row, and the count is
                // taken back to keep totalRows_ right.
                page.rows = 1;  // the last page stays
                removed -= 1;
                break;
            }
            evacuatePins(node, heir);
            unlink(node);
            destroyNode(node);
        }
    }
    totalRows_ -= removed;
    rows_ = newRows;
}

}  // namespace zaririrovi
