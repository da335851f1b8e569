// Pages replaced by others: a clone with more capacity, the copies that grow their page when it
// runs out of room, and the split of a page that cannot grow.
#include <algorithm>
#include <string_view>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "page/PageContent.h"

namespace zaririrovi {

namespace {

std::string_view growthFailure(CoreError error) {
    return error == CoreError::outOfSpace ? "increaseCapacity OutOfSpace"
                                          : "increaseCapacity system allocator OOM";
}

}  // namespace

// Replaces node with a page of the grown capacity and destroys node. After a success the old
// pointer and references taken from its access() are dead, so the caller has to go on with the
// returned node. If the capacity cannot grow or no page can be made, node is still linked and its
// rows are unchanged.
Result<PageNode*> PageList::increaseCapacity(PageNode* node,
                                             CapacityAdjustment adjustment) noexcept {
    Result<PageCapacity> capacity = node->header().capacity.grow(adjustment);
    if (!capacity) {
        return capacity.error();
    }
    PageNode* fresh = takeSpareFor(*capacity);
    if (fresh == nullptr) {
        Result<PageNode*> made = makeNode(*capacity, 0);
        if (!made) {
            return made.error();
        }
        fresh = *made;
    }
    Page& old = node->access();
    Page& page = fresh->access();
    // The size in use has to be set before the rows are cloned, because a page made above starts
    // with 0 rows.
    page.cols = old.cols;
    page.rows = old.rows;
    Status firstFailure;
    for (uint16_t y = 0; y < old.rows; ++y) {
        // A grown capacity holds everything the old page held; should a cell still not fit, it
        // is copied without what does not fit rather than lost.
        Status copied = cloneRowDegrading(page, old, y, y, 0, old.cols);
        if (!copied && firstFailure.ok()) {
            firstFailure = copied;
        }
    }
    if (!firstFailure.ok()) {
        logMessage(LogLevel::error, LogScope::pageList, "increaseCapacity clone failed err=",
                   firstFailure.error());
    }
    page.dirty = old.dirty;

    // Row y of the old page is row y of the new one, so a pin changes its node and keeps its
    // coordinates.
    for (Pin* record : trackedPins_.entries()) {
        if (record->node == node) {
            record->node = fresh;
        }
    }
    fresh->prev = node->prev;
    fresh->next = node->next;
    if (node->prev != nullptr) {
        node->prev->next = fresh;
    } else {
        first_ = fresh;
    }
    if (node->next != nullptr) {
        node->next->prev = fresh;
    } else {
        last_ = fresh;
    }
    node->prev = node->next = nullptr;
    destroyNode(node);
    if (fresh->next != nullptr) {
        noteReshape();  // a new node before older ones
    }
    bumpChangeCounter();
    return fresh;
}

// Copies columns first up to but not including end, in one call if nothing runs out. Suppose
// columns 0 to 80 fail at column 12: if the page grows, 12 to 80 is tried again on the new page;
// if it cannot, cell 12 is copied alone without the resource that did not fit, and 13 to 80 then
// follows with nothing dropped. The returned node can differ from the one passed in.
PageNode* PageList::copyRowCellsGrowing(PageNode* node, uint16_t y, Page& source,
                                        uint16_t sourceY, uint16_t first, uint16_t end) noexcept {
    Page* from = &source;
    bool logged = false;
    // Resources the cell at `at` is copied without, once its page could not grow.
    CellResources drop = CellResources::none;
    uint16_t at = first;
    while (at < end) {
        const uint16_t to = drop == CellResources::none ? end : static_cast<uint16_t>(at + 1);
        RowCopyResult copied = cloneRowFrom(node->access(), *from, y, sourceY, at, to, drop);
        if (copied.ok()) {
            if (drop == CellResources::none) {
                break;
            }
            at = to;
            drop = CellResources::none;
            continue;
        }
        at = copied.failedColumn;
        const CoreError error = copied.status.error();
        std::optional<CapacityAdjustment> adjustment = adjustmentForError(error);
        // This must be known before the growth, which destroys node. When the source row lies on
        // the page being grown, reading has to move to the new page as well.
        const bool sourceOnNode = from->memory == node->header().memory;
        Result<PageNode*> grown =
            adjustment ? increaseCapacity(node, *adjustment) : Result<PageNode*>(CoreError::outOfSpace);
        if (grown) {
            node = *grown;
            if (sourceOnNode) {
                from = &node->access();
            }
            continue;
        }
        if (!logged) {
            logMessage(LogLevel::warning, LogScope::pageList, growthFailure(grown.error()),
                       ": cell copied without what does not fit err=", error);
            logged = true;
        }
        // The same cell is tried again. Dropped resources add up, so a cell that next fails for
        // another reason is copied without both.
        drop = drop | droppedFor(error);
    }
    return node;
}

PageNode* PageList::copyRowGrowing(PageNode* node, uint16_t y, Page& source,
                                   uint16_t sourceY) noexcept {
    // The narrower page sets the range: a source of 100 columns copied to a node of 80 gives 0 to
    // 80.
    const uint16_t end = std::min(source.cols, node->cols());
    return copyRowCellsGrowing(node, y, source, sourceY, 0, end);
}

// Moves the rows from split onwards to a new page placed right after node. Rows change pages but
// not their order or number, so totalRows_ is left alone.
Status PageList::splitPage(const Pin& at) noexcept {
    noteReshape();
    PageNode* node = at.node;
    Page& page = node->access();
    const uint16_t rowCount = page.rows;
    const uint16_t y = at.y;
    if (y >= rowCount) {
        return CoreError::invalidValue;
    }

    // Both ranges include row y, so y goes with the lighter side. For 10 rows and y = 3, a heavier
    // upper part gives split 3 and moves rows 3 to 9; a heavier lower part gives split 4 and moves
    // rows 4 to 9.
    const uint64_t above = rowRangeCapacity(page, 0, static_cast<uint16_t>(y + 1)).pageSize();
    const uint64_t below = rowRangeCapacity(page, y, rowCount).pageSize();
    uint16_t split = 0;
    if (above >= below) {
        split = y;
    } else if (y + 1 < rowCount) {
        split = static_cast<uint16_t>(y + 1);
    } else {
        for (PageNode* later = node->next; later != nullptr; later = later->next) {
            if (later->rows() > 0) {
                return Status::success();
            }
        }
        split = y;
    }
    if (rowCount < 2) {
        return CoreError::outOfSpace;
    }

    const uint16_t moved = static_cast<uint16_t>(rowCount - split);
    PageNode* fresh = takeSpareFor(page.capacity);
    if (fresh == nullptr) {
        Result<PageNode*> made = makeNode(page.capacity, moved);
        if (!made) {
            return made.error();
        }
        fresh = *made;
    }
    Page& target = fresh->access();
    target.cols = page.cols;
    target.rows = moved;
    // The old page is just read during this loop and fresh is not linked yet, so after a failed
    // copy it is enough to destroy fresh: rows and pins are still in place.
    for (uint16_t i = 0; i < moved; ++i) {
        RowCopyResult copied =
            cloneRowFrom(target, page, i, static_cast<uint16_t>(split + i), 0, page.cols);
        if (!copied.ok()) {
            logMessage(LogLevel::error, LogScope::pageList, "error cloning rows for split err=",
                       copied.status.error());
            destroyNode(fresh);
            return CoreError::outOfSpace;
        }
    }

    node->serial = takeSerial();
    bumpChangeCounter();
    // With split 4, a pin on row 6 goes to row 2 of the new page, and a pin on row 3 stays.
    for (Pin* record : trackedPins_.entries()) {
        if (record->node == node && record->y >= split) {
            record->node = fresh;
            record->y = static_cast<uint16_t>(record->y - split);
        }
    }
    for (uint16_t row = split; row < rowCount; ++row) {
        resetRow(page, row);
    }
    page.rows = split;
    insertAfter(node, fresh);
    return Status::success();
}

}  // namespace zaririrovi
