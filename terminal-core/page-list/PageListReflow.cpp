// Re-wrapping a page list at a new width: every logical line (a run of soft-wrapped rows) is
// unwrapped and wrapped again. The new pages are written beside the old ones and the old pages
// released only when everything, the blank rows that keep the cursor in place included, has been
// written; any failure before that puts the old list and every pin back.
#include <algorithm>
#include <functional>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "page/PageContent.h"
#include "page/PageMemory.h"

namespace zaririrovi {

namespace {

// Bits that make a cell count for a row's content length: a text or grapheme tag with a
// codepoint, or any width kind. A cell carrying only a style or a link does not count.
constexpr uint64_t contentMask = 0xc00007ffffeull;

// How many of the first `limit` cells can be copied as bare words: narrow text or background
// cells without style, hyperlink or grapheme data, and no kitty placeholder.
uint16_t plainRun(const Cell* cells, uint16_t limit) noexcept {
    constexpr uint64_t heavy = Cell::styleIdMask | Cell::hasHyperlinkMask | Cell::widthKindMask;
    uint16_t n = 0;
    while (n < limit) {
        const Cell cell = cells[n];
        if ((cell.raw & heavy) != 0 || cell.content_tag() == ContentTag::textWithGrapheme ||
            cell.codepoint() == Cell::kittyPlaceholder) {
            break;
        }
        ++n;
    }
    return n;
}

// How many cells of a source row a reflow carries: a soft-wrapped row its full width, any other
// up to its last cell with content; a blank row with a prompt mark still one cell.
uint16_t lineLength(const Page& page, const Row& row) noexcept {
    if (row.soft_wrapped()) {
        return page.cols;
    }
    const Cell* cells = page.cells(row);
    uint16_t length = page.cols;
    while (length > 0 && (cells[length - 1].raw & contentMask) == 0) {
        --length;
    }
    if (length == 0 && row.prompt_kind() != PromptKind::none) {
        length = 1;
    }
    return length;
}

// A row too wide for a standard page gets a big page of at most maxRows rows (the active
// height), so that a byte limit can keep little more than the active area.
PageCapacity capacityFor(const Page& source, uint16_t newCols, uint64_t maxRows) {
    if (Result<PageCapacity> adjusted = source.capacity.adjust(newCols); adjusted) {
        return *adjusted;
    }
    PageCapacity capacity = source.capacity;
    capacity.cols = newCols;
    const uint64_t rows = std::min<uint64_t>({source.rows, 215, std::max<uint64_t>(maxRows, 1)});
    capacity.rows = static_cast<uint16_t>(std::max<uint64_t>(rows, 1));
    return capacity;
}

}  // namespace

// A tracked pin during a reflow: where it was (for rollback) and the source column it follows.
struct PageList::ReflowPin {
    Pin* record;
    Pin saved;
    uint16_t column;
    bool moved;
    // On a row left out because it falls outside the byte limit (see reflowSkip).
    bool skipped = false;
    // On one of the blank rows that end the list below the cursor: placed this many rows below
    // the cursor once the reflow is done (0 for every other pin).
    uint64_t rowsBelowCursor = 0;
};

// The source side: the old chain, its pins sorted by position, and the pins of the row being
// read.
struct PageList::ReflowSource {
    PageNode* first;
    ReflowPin* pins;
    size_t count;
    Pin* cursorPin;
    // The first source row written (rows before it are older than the byte limit keeps).
    uint16_t firstY = 0;
    size_t rowBegin = 0;
    size_t rowEnd = 0;

    // The blank rows that end the list below the cursor's row are not written (the finish adds
    // blank rows as needed), so their pins must not keep them: otherwise a line that gains rows
    // above the cursor pushes the top of the screen into the scrollback while blank rows stay
    // below. Such pins are set aside with their distance below the cursor.
    void holdPinsBelowCursor(const PageList& list, const Pin& cursor) noexcept;
    // Puts the pins set aside back at their distance below the cursor (at most on the last row).
    void placePinsBelowCursor(const Pin& cursor, uint16_t cols) const noexcept;
};

// The destination cursor: always on the last node of the new chain.
struct PageList::ReflowWriter {
    PageNode* node = nullptr;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t cols = 0;
    bool pendingWrap = false;
    uint64_t pendingLineBreaks = 0;
    uint64_t rowsWritten = 0;
    // The capacity of new destination pages, computed once per source page.
    PageCapacity capacity;
    // Page bytes the new chain may take (noLimit for none), the bytes of everything else counted
    // in pageBytes_ while the old and new chains coexist, and the rows kept for the active area.
    uint64_t byteBudget = noLimit;
    uint64_t otherBytes = 0;
    uint64_t keepRows = 0;

    // Drops the oldest pages of the new chain while it would pass byteBudget with incoming more
    // bytes.
    void prune(PageList& list, uint64_t incoming) noexcept;
    // Starts source past the oldest rows whose re-wrapped lines the byte budget could not keep
    // anyway (never past the active area or the row the viewport is pinned to).
    void skipOldRows(const PageList& list, ReflowSource& source) const noexcept;
};

uint64_t PageList::wrapsBetween(const Pin& from, const Pin& top) const noexcept {
    uint64_t count = 0;
    PageNode* node = from.node;
    int32_t y = from.y;
    while (node != nullptr) {
        const Page& page = node->access();
        if (y < page.rows && page.row(static_cast<uint16_t>(y)).continues_previous()) {
            ++count;
        }
        if (node == top.node && y <= top.y) {
            break;
        }
        if (--y < 0) {
            do {
                node = node->prev;
            } while (node != nullptr && node->rows() == 0);
            y = node != nullptr ? node->rows() - 1 : 0;
        }
    }
    return count;
}

void PageList::ReflowWriter::skipOldRows(const PageList& list,
                                         ReflowSource& source) const noexcept {
    const ReflowWriter& w = *this;
    if (w.byteBudget == noLimit) {
        return;
    }
    // How many new rows the budget holds, with a page to spare: prune trims the rest once
    // the real pages exist.
    const PageCapacity capacity = capacityFor(list.last_->access(), w.cols, w.keepRows);
    const uint64_t rowBytes =
        std::max<uint64_t>(std::max(capacity.pageSize(), standardPageSize) / capacity.rows, 1);
    const uint64_t wanted = w.byteBudget / rowBytes + capacity.rows + w.keepRows;
    const Pin top = list.activeTop();
    const bool holdViewport = list.viewportKind_ == ViewportKind::pin;
    bool pastTop = false;
    bool pastViewport = !holdViewport;
    uint64_t rowsNeeded = 0;
    uint64_t logicalLength = 0;
    // Backwards over the rows; a logical line is counted at its first row.
    for (PageNode* node = list.last_; node != nullptr; node = node->prev) {
        const Page& page = node->access();
        for (uint16_t y = page.rows; y-- > 0;) {
            const Row row = page.row(y);
            if (row.soft_wrapped()) {
                logicalLength += page.cols;
            } else {
                logicalLength = lineLength(page, row);
            }
            pastTop = pastTop || (node == top.node && y == top.y);
            pastViewport =
                pastViewport || (list.viewportPin_->node == node && list.viewportPin_->y == y);
            if (row.continues_previous()) {
                continue;
            }
            rowsNeeded += std::max<uint64_t>((logicalLength + w.cols - 1) / w.cols, 1);
            logicalLength = 0;
            if (rowsNeeded >= wanted && pastTop && pastViewport) {
                if (node == list.first_ && y == 0) {
                    return;
                }
                source.first = node;
                source.firstY = y;
                return;
            }
        }
    }
}

void PageList::ReflowSource::holdPinsBelowCursor(const PageList& list, const Pin& cursor) noexcept {
    auto byNode = [](const ReflowPin& pin, const PageNode* node) {
        return std::less<const PageNode*>{}(pin.saved.node, node);
    };
    ReflowPin* const end = pins + count;
    // Backwards from the last row up to the cursor's row (in the active area, so this reads
    // at most the active rows); rowsBelowCursor first counts from the end of the list.
    bool blank = true;
    uint64_t fromEnd = 0;
    for (PageNode* node = list.last_; node != nullptr; node = node->prev) {
        const Page& page = node->access();
        ReflowPin* const nodePins = std::lower_bound(pins, end, node, byNode);
        for (uint16_t y = page.rows; y-- > 0; ++fromEnd) {
            if (node == cursor.node && y == cursor.y) {
                for (ReflowPin* pin = pins; pin != end; ++pin) {
                    if (pin->rowsBelowCursor != 0) {
                        pin->rowsBelowCursor = fromEnd + 1 - pin->rowsBelowCursor;
                    }
                }
                return;
            }
            blank = blank && lineLength(page, page.row(y)) == 0;
            if (!blank) {
                continue;
            }
            for (ReflowPin* pin = nodePins; pin != end && pin->saved.node == node; ++pin) {
                if (pin->saved.y == y && !pin->moved) {
                    pin->rowsBelowCursor = fromEnd + 1;
                    pin->moved = true;
                }
            }
        }
    }
    // The cursor is always in the list; should it not be found, nothing is set aside.
    for (ReflowPin* pin = pins; pin != end; ++pin) {
        if (pin->rowsBelowCursor != 0) {
            pin->rowsBelowCursor = 0;
            pin->moved = false;
        }
    }
}

void PageList::ReflowSource::placePinsBelowCursor(const Pin& cursor, uint16_t cols) const noexcept {
    for (size_t i = 0; i < count; ++i) {
        const ReflowPin& pin = pins[i];
        if (pin.rowsBelowCursor == 0) {
            continue;
        }
        Pin placed = cursor.down(pin.rowsBelowCursor).pin;
        placed.x = std::min<uint16_t>(pin.saved.x, static_cast<uint16_t>(cols - 1));
        placed.garbage = pin.saved.garbage;
        *pin.record = placed;
    }
}

void PageList::ReflowWriter::prune(PageList& list, uint64_t incoming) noexcept {
    ReflowWriter& w = *this;
    if (w.byteBudget == noLimit) {
        return;
    }
    // The oldest written pages go first; the page being written, the rows that may still become
    // the active area and the page the viewport shows stay.
    while (list.first_ != nullptr && list.first_ != w.node &&
           list.pageBytes_ - w.otherBytes + incoming > w.byteBudget) {
        PageNode* node = list.first_;
        if (w.rowsWritten - node->rows() < w.keepRows ||
            (list.viewportKind_ == ViewportKind::pin && list.viewportPin_->node == node)) {
            break;
        }
        list.evacuatePins(node, node->next);
        list.unlink(node);
        w.rowsWritten -= node->rows();
        list.destroyNode(node);
    }
}

Status PageList::reflowStartPage(ReflowWriter& w) noexcept {
    w.prune(*this, std::max(w.capacity.pageSize(), standardPageSize));
    Result<PageNode*> made = makeNode(w.capacity, 1);
    if (!made) {
        return made.error();
    }
    append(*made);
    w.node = *made;
    w.x = 0;
    w.y = 0;
    w.pendingWrap = false;
    // The page's rows will all be written: take their cells' memory in at once.
    Page& page = w.node->access();
    prefaultPageMemory(page.memory + page.cellsOffset,
                       uint64_t{page.capacity.rows} * page.capacity.cols * sizeof(Cell));
    return Status::success();
}

Status PageList::reflowNewRow(ReflowWriter& w) noexcept {
    Page& page = w.node->access();
    if (w.y + 1u >= page.capacity.rows) {
        if (Status status = reflowStartPage(w); !status) {
            return status;
        }
    } else {
        page.rows += 1;
        w.y += 1;
    }
    w.x = 0;
    w.pendingWrap = false;
    w.rowsWritten += 1;
    return Status::success();
}

Status PageList::reflowMoveLastRow(ReflowWriter& w) noexcept {
    PageNode* old = w.node;
    Page& oldPage = old->access();
    Result<PageNode*> made = makeNode(oldPage.capacity, 1);
    if (!made) {
        return made.error();
    }
    PageNode* fresh = *made;
    Page& page = fresh->access();
    RowCopyResult copied = cloneRowFrom(page, oldPage, 0, w.y, 0, oldPage.cols);
    if (!copied.ok()) {
        // A fresh page of the same capacity holds one row of it, so this does not happen; should
        // it, the row keeps its text and loses what does not fit rather than stopping the reflow.
        logMessage(LogLevel::error, LogScope::pageList,
                   "error cloning single row for moveLastRowToNewPage err=", copied.status.error());
        (void)cloneRowDegrading(page, oldPage, 0, w.y, 0, oldPage.cols);
    }
    for (Pin* record : trackedPins_.entries()) {
        if (record->node == old && record->y == w.y) {
            record->node = fresh;
            record->y = 0;
        }
    }
    resetRow(oldPage, w.y);
    oldPage.rows -= 1;  // w.y > 0, so the old page keeps rows
    append(fresh);
    w.node = fresh;
    w.y = 0;
    return Status::success();
}

Status PageList::reflowCell(ReflowWriter& w, Page& source, const Cell& from) noexcept {
    Page* page = &w.node->access();
    Row* row = &page->row(w.y);
    if (from.style_id() == 0 && !from.has_hyperlink() &&
        from.content_tag() != ContentTag::textWithGrapheme) {
        page->cell(w.x, w.y) = from;
        if (from.codepoint() == Cell::kittyPlaceholder) {
            row->set_has_kitty_placeholder(true);
        }
        return Status::success();
    }
    CellResources drop = CellResources::none;
    bool repaired = false;
    for (;;) {
        page = &w.node->access();
        row = &page->row(w.y);
        Status copied = cloneCellFrom(*page, source, *row, page->cell(w.x, w.y), from, drop);
        if (copied) {
            if (repaired) {
                row->set_known_blank(false);
            }
            return Status::success();
        }
        repaired = true;
        // Release what the failed attempt placed before trying again.
        clearCells(*page, w.y, w.x, 1);
        const CoreError error = copied.error();
        std::optional<CapacityAdjustment> adjustment = adjustmentForError(error);
        if (!adjustment) {
            drop = drop | droppedFor(error);
            continue;
        }
        Result<PageNode*> grown = increaseCapacity(w.node, *adjustment);
        if (grown) {
            w.node = *grown;
            continue;
        }
        if (grown.error() != CoreError::outOfSpace) {
            return CoreError::outOfMemory;
        }
        if (w.y == 0) {
            logMessage(LogLevel::warning, LogScope::pageList,
                       "reflowRow OutOfSpace on first row, discarding cell managed memory");
            drop = drop | droppedFor(error);
            continue;
        }
        if (Status moved = reflowMoveLastRow(w); !moved) {
            return moved;
        }
    }
}

Status PageList::reflowRow(ReflowWriter& w, ReflowSource& source, PageNode* node,
                           uint16_t y) noexcept {
    Page& src = node->access();
    const Row row = src.row(y);
    const Cell* cells = src.cells(row);

    uint16_t length = lineLength(src, row);

    // The pins of this row; a pin in the blank tail keeps the row long enough to hold it, on
    // the destination row it will land on.
    while (source.rowBegin < source.rowEnd && source.pins[source.rowBegin].saved.y < y) {
        ++source.rowBegin;
    }
    size_t rowPinsEnd = source.rowBegin;
    while (rowPinsEnd < source.rowEnd && source.pins[rowPinsEnd].saved.y == y) {
        ReflowPin& pin = source.pins[rowPinsEnd++];
        if (pin.rowsBelowCursor != 0) {
            continue;
        }
        pin.column = std::min<uint16_t>(pin.saved.x, src.cols == 0 ? 0 : src.cols - 1);
        if (pin.record == source.cursorPin) {
            length = std::max<uint16_t>(length, pin.column + 1);
        } else if (pin.column >= length) {
            const int limit =
                (w.pendingLineBreaks > 0 || w.pendingWrap) ? w.cols - 1 : w.cols - 1 - w.x;
            pin.column = static_cast<uint16_t>(std::min<int>(pin.column, std::max(limit, 0)));
            length = std::max<uint16_t>(length, pin.column + 1);
        }
    }
    length = std::min(length, src.cols);
    const size_t pinsBegin = source.rowBegin;
    auto movePins = [&](uint16_t column) {
        for (size_t i = pinsBegin; i < rowPinsEnd; ++i) {
            ReflowPin& pin = source.pins[i];
            if (!pin.moved && pin.column == column) {
                *pin.record = Pin{w.node, w.y, w.x, pin.saved.garbage};
                pin.moved = true;
            }
        }
    };

    if (length == 0) {
        // A blank line of its own, or the blank end of a wrapped one: either way the logical
        // line ends here.
        w.pendingLineBreaks += 1;
        return Status::success();
    }
    for (; w.pendingLineBreaks > 0; --w.pendingLineBreaks) {
        if (Status status = reflowNewRow(w); !status) {
            return status;
        }
    }
    w.node->access().row(w.y).set_prompt_kind(row.prompt_kind());

    auto wrap = [&]() -> Status {
        w.node->access().row(w.y).set_soft_wrapped(true);
        if (Status status = reflowNewRow(w); !status) {
            return status;
        }
        Row& continued = w.node->access().row(w.y);
        continued.set_continues_previous(true);
        continued.set_prompt_kind(row.prompt_kind());
        return Status::success();
    };
    auto advance = [&] {
        if (w.x + 1u >= w.cols) {
            w.pendingWrap = true;
        } else {
            ++w.x;
        }
    };

    const bool rowHasPins = rowPinsEnd > pinsBegin;
    for (uint16_t sx = 0; sx < length; ++sx) {
        const Cell& from = cells[sx];
        if (w.pendingWrap) {
            if (Status status = wrap(); !status) {
                return status;
            }
        }
        if (!rowHasPins) {
            // Plain cells (text without style, link or grapheme data) are copied in bulk, as
            // many as the destination row has room for.
            const uint16_t room = static_cast<uint16_t>(w.cols - w.x);
            const uint16_t run = plainRun(cells + sx, std::min<uint16_t>(room, length - sx));
            if (run > 1) {
                Page& page = w.node->access();
                std::copy_n(cells + sx, run, &page.cell(w.x, w.y));
                sx = static_cast<uint16_t>(sx + run - 1);
                w.x = static_cast<uint16_t>(w.x + run - 1);
                advance();
                continue;
            }
        }
        movePins(sx);
        const WidthKind kind = from.hasTextTag() ? from.width_kind() : WidthKind::narrow;
        if (kind == WidthKind::spacerHead) {
            continue;  // a new one is made where a wide character needs it
        }
        if (kind == WidthKind::wide && w.cols == 1) {
            // No room for a wide character: an empty cell, which its tail's pins join.
            w.node->access().cell(w.x, w.y) = Cell{};
            if (sx + 1u < length && cells[sx + 1].width_kind() == WidthKind::spacerTail) {
                movePins(++sx);
            }
            advance();
            continue;
        }
        if (kind == WidthKind::wide && w.x + 1u >= w.cols) {
            Cell head;
            head.set_width_kind(WidthKind::spacerHead);
            w.node->access().cell(w.x, w.y) = head;
            if (Status status = wrap(); !status) {
                return status;
            }
        }
        if (Status status = reflowCell(w, src, from); !status) {
            return status;
        }
        advance();
    }
    if (!row.soft_wrapped()) {
        w.pendingLineBreaks += 1;
    }
    return Status::success();
}

Status PageList::reflowRows(ReflowWriter& w, ReflowSource& source) noexcept {
    auto byNode = [](const ReflowPin& pin, const PageNode* node) {
        return std::less<const PageNode*>{}(pin.saved.node, node);
    };
    auto nodeBefore = [](const PageNode* node, const ReflowPin& pin) {
        return std::less<const PageNode*>{}(node, pin.saved.node);
    };
    for (PageNode* node = source.first; node != nullptr; node = node->next) {
        Page& page = node->access();
        w.capacity = capacityFor(page, w.cols, w.keepRows);
        if (w.node == nullptr) {
            if (Status status = reflowStartPage(w); !status) {
                return status;
            }
            w.rowsWritten = 1;
        }
        ReflowPin* end = source.pins + source.count;
        source.rowBegin =
            static_cast<size_t>(std::lower_bound(source.pins, end, node, byNode) - source.pins);
        source.rowEnd =
            static_cast<size_t>(std::upper_bound(source.pins, end, node, nodeBefore) - source.pins);
        const size_t nodeBegin = source.rowBegin;
        const uint16_t firstY = node == source.first ? source.firstY : 0;
        for (uint16_t y = firstY; y < page.rows; ++y) {
            if (Status status = reflowRow(w, source, node, y); !status) {
                return status;
            }
        }
        // Pins on rows the page no longer uses have no content to follow.
        for (size_t i = nodeBegin; i < source.rowEnd; ++i) {
            ReflowPin& pin = source.pins[i];
            if (!pin.moved) {
                *pin.record = Pin{w.node, w.y, 0, true};
                pin.moved = true;
            }
        }
    }
    if (w.node == nullptr) {
        w.capacity = baseCapacity(w.cols);
        if (Status status = reflowStartPage(w); !status) {
            return status;
        }
        w.rowsWritten = 1;
    }
    return Status::success();
}

Status PageList::reflowFinish(ReflowWriter& w, const PageListResizeRequest& request, Pin* cursorPin,
                              Pin* topAnchor, uint64_t wrapsAbove, uint64_t rowsBelow) noexcept {
    w.pendingLineBreaks = 0;
    auto addRows = [&](uint64_t n) -> Status {
        for (; n > 0; --n) {
            if (Status status = reflowNewRow(w); !status) {
                return status;
            }
            totalRows_ = w.rowsWritten;
        }
        return Status::success();
    };
    totalRows_ = w.rowsWritten;
    if (totalRows_ < rows_) {
        if (Status status = addRows(rows_ - totalRows_); !status) {
            return status;
        }
    }
    if (!request.anchorCursor) {
        // The old top row stays the top row; what moved into scrollback stays there.
        if (inActiveArea(*topAnchor)) {
            std::optional<Point> at = pointFromPin(PointTag::active, *topAnchor);
            if (at && at->y > 0) {
                return addRows(at->y);
            }
        }
    } else if (cursorPin != nullptr && inActiveArea(*cursorPin)) {
        // The cursor keeps its distance from the bottom, less the rows the text between the old
        // top row and the cursor gained. The wraps are counted up to where the old top row went,
        // not up to the new top: scrollback rows that come into view, or their wraps, are not
        // rows the screen's text gained.
        std::optional<Point> at = pointFromPin(PointTag::active, *cursorPin);
        if (at) {
            const uint64_t wrapsNow = wrapsBetween(*cursorPin, *topAnchor);
            const uint64_t gained = wrapsNow > wrapsAbove ? wrapsNow - wrapsAbove : 0;
            const uint64_t target = rowsBelow > gained ? rowsBelow - gained : 0;
            const uint64_t current = rows_ > at->y + 1u ? rows_ - (at->y + 1u) : 0;
            if (target > current) {
                return addRows(target - current);
            }
        }
    }
    return Status::success();
}

Status PageList::reflow(uint16_t newCols, const PageListResizeRequest& request) noexcept {
    noteReshape();
    clearStaleRows(last_);
    if (newCols == 0) {
        return CoreError::invalidValue;
    }
    if (first_ == nullptr) {
        cols_ = newCols;
        return Status::success();
    }

    Pin* topAnchor = nullptr;
    Pin* temporaryCursor = nullptr;
    Pin* cursorPin = nullptr;
    uint64_t wrapsAbove = 0;
    uint64_t rowsBelow = 0;
    auto untrackTemporaries = [&] {
        if (temporaryCursor != nullptr) {
            untrackPin(temporaryCursor);
        }
        if (topAnchor != nullptr) {
            untrackPin(topAnchor);
        }
    };
    // The old top row: kept at the top without cursor anchoring, else the limit of the wraps
    // counted above the cursor.
    Result<Pin*> anchor = trackPin(activeTop());
    if (!anchor) {
        return anchor.error();
    }
    topAnchor = *anchor;
    if (request.cursor) {
        cursorPin = request.cursor->pin;
        if (cursorPin == nullptr) {
            const Point at{PointTag::active, request.cursor->x, request.cursor->y};
            if (std::optional<Pin> found = pin(at)) {
                if (Result<Pin*> tracked = trackPin(*found); tracked) {
                    cursorPin = temporaryCursor = *tracked;
                }
            }
        }
        if (cursorPin != nullptr) {
            wrapsAbove = wrapsBetween(*cursorPin, *topAnchor);
            rowsBelow = rows_ > request.cursor->y + 1u ? rows_ - (request.cursor->y + 1u) : 0;
        }
    }

    // Every pin's old place, for the copy and for a rollback.
    const size_t count = trackedPins_.size();
    auto* pins = static_cast<ReflowPin*>(
        general_.allocate(sizeof(ReflowPin) * std::max<size_t>(count, 1), alignof(ReflowPin)));
    if (pins == nullptr) {
        untrackTemporaries();
        return CoreError::outOfMemory;
    }
    for (size_t i = 0; i < count; ++i) {
        Pin* record = trackedPins_.entries()[i];
        pins[i] = ReflowPin{record, *record, record->x, false};
    }
    std::sort(pins, pins + count, [](const ReflowPin& a, const ReflowPin& b) {
        if (a.saved.node != b.saved.node) {
            return std::less<const PageNode*>{}(a.saved.node, b.saved.node);
        }
        return a.saved.y != b.saved.y ? a.saved.y < b.saved.y : a.saved.x < b.saved.x;
    });

    ReflowWriter writer;
    writer.cols = newCols;
    // The new chain is held to the byte limit as it is written, so a widening does not multiply
    // the page memory; the spare page stays counted beside it.
    if (maxBytes_ != noLimit) {
        const uint64_t limit = std::max(maxBytes_, minMaxBytes_);
        const uint64_t spareBytes = spareNode_ != nullptr ? standardPageSize : 0;
        writer.byteBudget = limit > spareBytes ? limit - spareBytes : 0;
    }
    writer.otherBytes = pageBytes_;
    writer.keepRows = std::max<uint64_t>(rows_, request.rows.value_or(rows_));
    ReflowSource source{first_, pins, count, cursorPin};
    writer.skipOldRows(*this, source);
    auto byNode = [](const ReflowPin& pin, const PageNode* node) {
        return std::less<const PageNode*>{}(pin.saved.node, node);
    };
    for (PageNode* node = first_; node != nullptr; node = node->next) {
        ReflowPin* begin = std::lower_bound(pins, pins + count, node, byNode);
        for (ReflowPin* p = begin; p != pins + count && p->saved.node == node; ++p) {
            if (node != source.first || p->saved.y < source.firstY) {
                p->moved = p->skipped = true;
            }
        }
        if (node == source.first) {
            break;
        }
    }
    if (cursorPin != nullptr) {
        source.holdPinsBelowCursor(*this, *cursorPin);
    }

    PageNode* const sourceFirst = first_;
    PageNode* const sourceLast = last_;
    const uint64_t oldTotal = totalRows_;
    const uint16_t oldCols = cols_;
    // The spare page is left alone while old and new pages coexist.
    PageNode* const spare = spareNode_;
    spareNode_ = nullptr;
    first_ = last_ = nullptr;
    cols_ = newCols;

    Status status = reflowRows(writer, source);
    if (status) {
        // Pins on rows left out go to the first row kept, flagged as having lost their content.
        for (size_t i = 0; i < count; ++i) {
            if (pins[i].skipped) {
                *pins[i].record = Pin{first_, 0, 0, true};
            }
        }
        status = reflowFinish(writer, request, cursorPin, topAnchor, wrapsAbove, rowsBelow);
    }
    if (status && cursorPin != nullptr) {
        source.placePinsBelowCursor(*cursorPin, newCols);
    }
    if (status) {
        // Pages that grew while cells were copied may have passed the limit.
        writer.prune(*this, 0);
        totalRows_ = writer.rowsWritten;
        spareNode_ = spare;
        destroyNodeChain(sourceFirst);
        if (viewportKind_ == ViewportKind::pin && inActiveArea(*viewportPin_)) {
            viewportKind_ = ViewportKind::active;
        }
    } else {
        PageNode* written = first_;
        first_ = sourceFirst;
        last_ = sourceLast;
        totalRows_ = oldTotal;
        cols_ = oldCols;
        destroyNodeChain(written);
        for (size_t i = 0; i < count; ++i) {
            *pins[i].record = pins[i].saved;
        }
        spareNode_ = spare;
    }
    general_.deallocate(pins, sizeof(ReflowPin) * std::max<size_t>(count, 1), alignof(ReflowPin));
    untrackTemporaries();
    return status;
}

}  // namespace zaririrovi
