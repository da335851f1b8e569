/*
 * Keeps a terminal's rows in a doubly linked list of pages: growth adds rows at the tail, and
 * pruning drops whole pages from the head. When the byte limit is reached, grow lays the oldest
 * page out again as the new tail if its block fits, or sets it aside in pruned_ for later growth.
 * Code that removes a node moves its tracked pins, unlinks it and lowers totalRows_ before
 * fixViewportAfterDrop runs, because that check depends on where the active area now starts.
 * pageBytes_ counts the linked pages and the spare, but not those in pruned_.
 */
#include "page-list/PageList.h"

#include <algorithm>
#include <cstring>

#include "base/CoreLog.h"
#include "base/PageArena.h"
#include "base/ZeroFill.h"
#include "page-list/PageIterator.h"
#include "page/PageMemory.h"

namespace zaririrovi {

// A node that left the list carries this serial until it is laid out again, so a reader holding
// (node, serial) sees that the page it read is gone (nodes stay allocated while the list lives).
constexpr uint64_t retiredSerial = UINT64_MAX;

// viewportPin_ starts at a member record, so scrolling and viewport repair can write through it
// before init has tracked a pin.
PageList::PageList(Allocator& general, Allocator& pages) noexcept
    : general_(general),
      nodePool_(general),
      pagePool_(general, pages),
      largeScratch_(pages),
      compressedCopies_(general, &pages == &pageAllocator() ? processSideArena() : pages),
      pinPool_(general),
      trackedPins_(general),
      viewportPin_(&detachedViewportPin_) {}

PageList::~PageList() {
    // Pages go straight back to the page allocator; the pools free what they hold, and pin
    // records go with the pin arena.
    auto release = [this](PageNode* node) {
        node->discardCompressed();
        if (node->bigPage) {
            pagePool_.pageAllocator().deallocate(node->page_.memory, node->page_.memorySize,
                                                 systemPageSize);
        } else {
            pagePool_.free(node->page_.memory);
        }
        nodePool_.giveBack(node);
    };
    for (PageNode* node = first_; node != nullptr;) {
        PageNode* next = node->next;
        // The spare can also be linked in the list; forgetting it here keeps the check after the
        // loop from releasing it twice.
        if (node == spareNode_) {
            spareNode_ = nullptr;
        }
        release(node);
        node = next;
    }
    if (spareNode_ != nullptr) {
        release(spareNode_);
    }
    for (PageNode*& kept : pruned_) {
        if (kept != nullptr) {
            release(kept);
            kept = nullptr;
        }
    }
}

PageCapacity PageList::baseCapacity(uint16_t cols) noexcept {
    Result<PageCapacity> adjusted = PageCapacity::standard().adjust(cols);
    if (adjusted) {
        return *adjusted;
    }
    return PageCapacity{8192, 2048, cols, 215, 128, 192, 64};
}

PageCapacity PageList::ownBaseCapacity() const noexcept {
    if (!ownBaseKnown_ || ownBase_.cols != cols_) {
        ownBase_ = baseCapacity(cols_);
        ownBaseKnown_ = true;
    }
    return ownBase_;
}

Status PageList::init(uint16_t cols, uint16_t rows) noexcept {
    noteReshape();
    cols_ = cols;
    rows_ = rows;
    setScrollbackLimits(noLimit, noLimit);
    Status status = nodePool_.preheat(1);
    if (status) {
        status = pagePool_.preheat(PagePool::maxFreeBlocks);
    }
    if (status) {
        status = pinPool_.preheat(2);
    }
    const PageCapacity capacity = baseCapacity(cols);
    // 100 rows at 40 per page become pages of 40, 40 and 20. Zero rows place no page, and the
    // viewport pin then has a null node.
    for (uint32_t placed = 0; status && placed < rows;) {
        const auto inUse = static_cast<uint16_t>(std::min<uint32_t>(rows - placed, capacity.rows));
        Result<PageNode*> node = makeNode(capacity, inUse);
        if (!node) {
            status = node.error();
            break;
        }
        append(*node);
        totalRows_ += inUse;
        placed += inUse;
    }
    if (status) {
        Result<Pin*> viewport = trackPin(Pin{first_, 0, 0, false});
        if (viewport) {
            viewportPin_ = *viewport;
        } else {
            status = viewport.error();
        }
    }
    if (!status) {
        // A failure part-way leaves an empty list: destroying the pages already linked takes their
        // bytes off pageBytes_ again, and viewportPin_ still points at the detached record.
        PageNode* chain = first_;
        first_ = last_ = nullptr;
        totalRows_ = 0;
        destroyNodeChain(chain);
    }
    return status;
}

// --- nodes

Result<PageNode*> PageList::makeNode(const PageCapacity& capacity, uint16_t rowsInUse,
                                     bool populate) noexcept {
    // Each failure gives back what was taken so far, and pageBytes_ rises only once nothing more
    // can fail. The node comes back unlinked; the caller links it and adds its rows to totalRows_.
    Result<PageNode*> node = nodePool_.take();
    if (!node) {
        return CoreError::outOfMemory;
    }
    Result<PageBlock> block = pagePool_.allocate(capacity.pageSize());
    if (!block) {
        nodePool_.giveBack(*node);
        return CoreError::outOfMemory;
    }
    if (populate && block->untouched) {
        prefaultPageMemory(block->memory, block->size);
    }
    Result<Page> page = Page::init(block->memory, block->size, capacity);
    if (!page) {
        pagePool_.release(*block);
        nodePool_.giveBack(*node);
        return page.error();
    }
    page->rows = rowsInUse;
    (*node)->page_ = *page;
    (*node)->bigPage = !block->standard;
    (*node)->serial = takeSerial();
    pageBytes_ += block->standard ? standardPageSize : block->size;
    return *node;
}

void PageList::relayout(PageNode* node, const PageCapacity& capacity, uint16_t rowsInUse) noexcept {
    node->discardCompressed();
    std::memset(node->page_.memory, 0, node->page_.memorySize);
    layOut(node, capacity, rowsInUse, 0);
}

// Rows from cleanRowsEnd up to staleRowsEnd hold cells of the former layout and must be cleared
// before use; a staleRowsEnd of 0 means there are none. The new serial tells holders of the old
// one that the contents changed.
void PageList::layOut(PageNode* node, const PageCapacity& capacity, uint16_t rowsInUse,
                      uint16_t staleRowsEnd) noexcept {
    Result<Page> page = Page::init(node->page_.memory, node->page_.memorySize, capacity);
    // The capacity fits the node's block (checked by the callers), so init cannot fail.
    node->page_ = *page;
    node->page_.rows = rowsInUse;
    node->cleanRowsEnd = 0;
    node->staleRowsEnd = staleRowsEnd;
    node->serial = takeSerial();
}

void PageList::relayoutForGrowth(PageNode* node, const PageCapacity& capacity) noexcept {
    const Page& old = node->header();
    // Old cells can stay in place only when the new layout puts them at the same offsets;
    // otherwise, or when the page is compressed, the whole block is zeroed.
    if (node->isCompressed() || old.capacity != capacity) {
        relayout(node, capacity, 1);
        return;
    }
    // Same layout: the row array is rewritten by init, what the containers wrote is zeroed, and
    // the old cells stay until their rows come into use.
    node->page_.clearContainers();
    layOut(node, capacity, 1, capacity.rows);
    clearStaleRowsFrom(node, 0);
}

// An end of 0 stands for the single row y. The cells are consecutive, so one call zeroes them:
// with a stride of 640 bytes, rows 3 and 4 are 1280 bytes starting 1920 past cellsOffset.
void PageList::clearStaleRowsFrom(PageNode* node, uint16_t y, uint16_t end) noexcept {
    if (end == 0) {
        end = static_cast<uint16_t>(y + 1);
    }
    if (y >= end) {
        return;
    }
    // Rows never in use since the layout still have their laid-out, consecutive cells.
    Page& page = node->access();
    const uint32_t stride = uint32_t{page.capacity.cols} * sizeof(Cell);
    for (uint16_t r = y; r < end; ++r) {
        page.row(r) = Row{page.cellsOffset + r * stride};
    }
    zeroColdMemory(page.memory + page.cellsOffset + size_t{y} * stride,
                   static_cast<size_t>(end - y) * stride);
    node->cleanRowsEnd = end;
}

// grow clears stale rows only on the last page, as they come into use, so the rest must be cleared
// here before another page follows it.
void PageList::clearStaleRows(PageNode* node) noexcept {
    if (node == nullptr || node->staleRowsEnd == 0) {
        return;
    }
    // Rows below rows() hold live content and rows below cleanRowsEnd are already zeroed, so
    // clearing starts at the larger of the two. With both at 5 and staleRowsEnd 40, rows 5 to 39
    // are cleared.
    clearStaleRowsFrom(node, std::max(node->rows(), node->cleanRowsEnd), node->staleRowsEnd);
    node->cleanRowsEnd = 0;
    node->staleRowsEnd = 0;
}

// A standard block takes whatever fits it. A larger block is refused for a standard-size request,
// and also when more than block / maxUnusedBlockShare bytes would lie idle.
bool PageList::blockTakes(const PageNode* node, uint64_t size) noexcept {
    if (!node->bigPage) {
        return size <= standardPageSize;
    }
    const uint64_t block = node->header().memorySize;
    return size > standardPageSize && size <= block && block - size <= block / maxUnusedBlockShare;
}

// Picks the smallest block that fits, and the oldest among equals. Entries are packed from the
// front, oldest first, so a null ends the search and the gap is closed afterwards: A, B, C without
// B becomes A, C, null.
PageNode* PageList::takePrunedFor(uint64_t size) noexcept {
    size_t best = maxKeptPrunedPages;
    for (size_t i = 0; i < maxKeptPrunedPages && pruned_[i] != nullptr; ++i) {
        if (blockTakes(pruned_[i], size) &&
            (best == maxKeptPrunedPages ||
             pruned_[i]->header().memorySize < pruned_[best]->header().memorySize)) {
            best = i;
        }
    }
    if (best == maxKeptPrunedPages) {
        return nullptr;
    }
    PageNode* node = pruned_[best];
    std::move(pruned_ + best + 1, pruned_ + maxKeptPrunedPages, pruned_ + best);
    pruned_[maxKeptPrunedPages - 1] = nullptr;
    // Kept pages are off the byte count, so a page taken back into use is added again.
    pageBytes_ += blockBytes(node);
    return node;
}

PageNode* PageList::takeSpareFor(const PageCapacity& capacity) noexcept {
    PageNode* spare = spareNode_;
    if (spare == nullptr || spare->bigPage || spare->compressed ||
        capacity.pageSize() > standardPageSize) {
        return nullptr;
    }
    // The spare stayed in pageBytes_ while set aside, so no bytes are added. It comes back with 0
    // rows, which grow raises to 1.
    spareNode_ = nullptr;
    relayout(spare, capacity, 0);
    return spare;
}

void PageList::releasePageMemory(PageNode* node) noexcept {
    const Page& page = node->page_;
    pageBytes_ -= blockBytes(node);
    pagePool_.release(PageBlock{page.memory, page.memorySize, !node->bigPage});
}

// Neither pins nor links are touched here: the caller must have moved the pins and unlinked the
// node, or be discarding the whole chain.
void PageList::destroyNode(PageNode* node) noexcept {
    node->serial = retiredSerial;
    node->discardCompressed();
    if (node == spareNode_) {
        spareNode_ = nullptr;
    }
    releasePageMemory(node);
    nodePool_.giveBack(node);
}

void PageList::dropPruned(PageNode* node) noexcept {
    if (node == spareNode_) {
        destroyNode(node);
        return;
    }
    size_t count = 0;
    while (count < maxKeptPrunedPages && pruned_[count] != nullptr) {
        ++count;
    }
    if (count == maxKeptPrunedPages) {
        // The oldest kept page makes room: the newest pruned pages are the likeliest to match
        // the pages growth asks for next. destroyNode lowers pageBytes_ again.
        PageNode* oldest = pruned_[0];
        pageBytes_ += blockBytes(oldest);
        destroyNode(oldest);
        // The shift leaves a second copy of the newest pointer in the last slot, which the
        // assignment below overwrites.
        std::move(pruned_ + 1, pruned_ + count, pruned_);
        count -= 1;
    }
    pageBytes_ -= blockBytes(node);
    node->serial = retiredSerial;
    pruned_[count] = node;
}

void PageList::destroyNodeChain(PageNode* node) noexcept {
    while (node != nullptr) {
        PageNode* next = node->next;
        destroyNode(node);
        node = next;
    }
}

void PageList::append(PageNode* node) noexcept {
    if (node->serial + 1 != nextSerial_) {
        noteReshape();
    }
    clearStaleRows(last_);
    node->next = nullptr;
    node->prev = last_;
    if (last_ != nullptr) {
        last_->next = node;
    } else {
        first_ = node;
    }
    last_ = node;
}

void PageList::insertAfter(PageNode* anchor, PageNode* node) noexcept {
    noteReshape();
    node->prev = anchor;
    node->next = anchor->next;
    if (anchor->next != nullptr) {
        anchor->next->prev = node;
    } else {
        clearStaleRows(anchor);
        last_ = node;
    }
    anchor->next = node;
}

// Only the links change: totalRows_, pageBytes_ and pins are the caller's to settle. Because next
// is cleared too, a caller that needs the neighbour must read it first or use first_ afterwards.
void PageList::unlink(PageNode* node) noexcept {
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        first_ = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    } else {
        last_ = node->prev;
    }
    node->prev = node->next = nullptr;
}

void PageList::evacuatePins(PageNode* node, PageNode* target) noexcept {
    for (Pin* record : trackedPins_.entries()) {
        if (record->node == node) {
            *record = Pin{target, 0, 0, true};
        }
    }
}

// --- growth

void PageList::prefetchNextBlock(uint16_t rowsLeft) const noexcept {
    if (rowsLeft == 0) {
        // What nextPageCapacity measures on the last page: its allocators' bitmaps and its
        // hyperlink map's count, untouched since the page was laid out when it held none.
        const Page& last = last_->header();
        __builtin_prefetch(last.memory + last.graphemeAlloc.bitmapOffset);
        __builtin_prefetch(last.memory + last.stringAlloc.bitmapOffset);
        __builtin_prefetch(last.memory + last.hyperlinkMap.metadataOffset - 4);
    }
    // The block the next growth takes when the scrollback is full: the oldest page's, or a
    // pruned one kept aside. Anything else is made or laid out afresh, and not worth guessing.
    const PageNode* node = pruned_[0];
    if (first_ != last_ && standardPageSize + pageBytes_ > std::max(maxBytes_, minMaxBytes_)) {
        node = first_;
    }
    if (node == nullptr || node->bigPage || node->isCompressed()) {
        return;
    }
    const Page& page = node->header();
    const uint64_t rowArray = PageLayout::rowsRegionSize(page.capacity.rows);
    const uint64_t data = PageLayout::dataOffset(page.capacity.rows, page.capacity.cols);
    // A standard block's tables end within it; its end is cheaper to know than the page's size.
    const uint64_t tables = standardPageSize - data;
    const uint64_t firstRow = uint64_t{page.capacity.cols} * sizeof(Cell);
    constexpr uint64_t line = 64;
    const uint64_t lines = (rowArray + tables + firstRow + line - 1) / line;
    const uint64_t perRow = (lines + prefetchRows - 1) / prefetchRows;
    const uint64_t slice = prefetchRows - 1 - rowsLeft;
    for (uint64_t i = slice * perRow; i < std::min(lines, (slice + 1) * perRow); ++i) {
        uint64_t offset = i * line;
        // The line index runs through three separate regions as if they were joined: the row
        // array, the tables from data to the end of a standard block, and the first row of cells.
        if (offset >= rowArray) {
            offset += data - rowArray;
            if (offset >= data + tables) {
                offset = page.cellsOffset + (offset - data - tables);
            }
        }
        __builtin_prefetch(page.memory + offset, 1, 3);
    }
}

// A null result means the row fitted in the last page; otherwise the new tail node is returned,
// already holding one row.
Result<PageNode*> PageList::grow() noexcept {
    if (last_ != nullptr && last_->rows() < last_->header().capacity.rows) {
        const uint16_t y = last_->page_.rows++;
        if (y >= last_->cleanRowsEnd && y < last_->staleRowsEnd) {
            clearStaleRowsFrom(last_, y);
            // The row after it is fetched now, so the next growth clears it in cache.
            if (y + 1 < last_->staleRowsEnd) {
                const Page& page = last_->header();
                const uint32_t stride = uint32_t{page.capacity.cols} * sizeof(Cell);
                const std::byte* next = page.memory + page.cellsOffset + (y + 1) * stride;
                for (uint32_t at = 0; at < stride; at += 64) __builtin_prefetch(next + at, 1, 3);
            }
        }
        if (const uint16_t left = static_cast<uint16_t>(last_->header().capacity.rows - y - 1);
            left < prefetchRows) [[unlikely]] {
            prefetchNextBlock(left);
        }
        totalRows_ += 1;
        bumpChangeCounter();
        prune(PruneMode::rows);
        return static_cast<PageNode*>(nullptr);
    }

    CapacityRecord record;
    const PageCapacity capacity = nextPageCapacity(record);
    const uint64_t size = capacity.pageSize();

    // The oldest page goes when the byte limit cannot take another one, unless the active area
    // still needs its rows.
    PageNode* oldest = first_;
    // Dropping the oldest page must still leave rows_ rows, counting the one about to be added.
    // With 24 active rows, 100 in total and 80 in the oldest page, only 21 would remain, so the
    // list grows past the limit instead. A smaller size is charged as a standard page because it
    // occupies a whole standard block.
    const bool recycle = oldest != nullptr && oldest != last_ &&
                         std::max(size, standardPageSize) + pageBytes_ >
                             std::max(maxBytes_, minMaxBytes_) &&
                         totalRows_ - oldest->rows() + 1 >= rows_;

    PageNode* node = nullptr;
    if (recycle && blockTakes(oldest, size)) {
        const uint64_t dropped = oldest->rows();
        // The block is reused in place, so pageBytes_ stays the same. Pins leave before the page
        // is laid out again, or they would point into the new tail; they go to first_, since
        // unlinking cleared the old node's next.
        unlink(oldest);
        totalRows_ -= dropped;
        evacuatePins(oldest, first_);
        relayoutForGrowth(oldest, capacity);
        node = oldest;
        append(node);
        totalRows_ += 1;
        fixViewportAfterDrop(dropped);
    } else {
        // Memory for the new page first, so that a failure leaves the list as it was.
        if ((node = takePrunedFor(size)) != nullptr) {
            relayoutForGrowth(node, capacity);
        } else if ((node = takeSpareFor(capacity)) != nullptr) {
            node->page_.rows = 1;
        } else {
            // Scrolling fills the new page row after row: fresh memory is taken in with one
            // call rather than a fault per system page.
            Result<PageNode*> made = makeNode(capacity, 1, true);
            if (!made) {
                return made.error();
            }
            node = *made;
        }
        uint64_t dropped = 0;
        if (recycle) {
            dropped = oldest->rows();
            unlink(oldest);
            totalRows_ -= dropped;
            evacuatePins(oldest, first_);
            dropPruned(oldest);
        }
        append(node);
        totalRows_ += 1;
        if (recycle) {
            fixViewportAfterDrop(dropped);
        }
    }
    bumpChangeCounter();
    rememberCapacity(record);
    prune(PruneMode::bytes);
    prune(PruneMode::rows);
    return node;
}

// --- limits and pruning

void PageList::setScrollbackLimits(uint64_t maxBytes, uint64_t maxRows) noexcept {
    maxBytes_ = maxBytes;
    maxScrollbackRows_ = maxRows;
    const uint64_t perPage = ownBaseCapacity().rows;
    // The byte limit never falls below the pages the active area needs plus one: 100 rows at 40
    // per page need 3, so the floor is 4 standard pages. When one page holds the active area the
    // floor is 2; a perPage of 0 goes the same way, which avoids dividing by it.
    if (perPage == 0 || perPage >= rows_) {
        minMaxBytes_ = 2 * standardPageSize;
    } else {
        minMaxBytes_ = ((rows_ + perPage - 1) / perPage + 1) * standardPageSize;
    }
    minScrollbackRows_ = perPage;
}

void PageList::prune(PruneMode mode) noexcept {
    auto over = [this, mode] {
        if (mode == PruneMode::bytes) {
            return pageBytes_ > std::max(maxBytes_, minMaxBytes_);
        }
        return totalRows_ > rows_ &&
               totalRows_ - rows_ > std::max(maxScrollbackRows_, minScrollbackRows_);
    };
    uint64_t dropped = 0;
    bool any = false;
    while (over()) {
        // The page where the active area starts is kept even when a limit is still exceeded.
        // Getting past this also means first_ has a successor to receive its pins.
        if (activeTop().node == first_) {
            break;
        }
        if (!any) {
            bumpChangeCounter();
            any = true;
        }
        // Whole pages go, so history may end up under the limit: with 1050 history rows, a limit
        // of 1000 and 100 rows in the first page, 950 remain.
        PageNode* node = first_;
        evacuatePins(node, node->next);
        unlink(node);
        totalRows_ -= node->rows();
        dropped += node->rows();
        dropPruned(node);
    }
    if (any) {
        fixViewportAfterDrop(dropped);
    }
}

void PageList::adjustRowCache(uint64_t droppedRows) noexcept {
    if (!viewportRowCache_) {
        return;
    }
    // A cached row of 300 with 100 dropped becomes 200; a cached row of 60 was itself among the
    // dropped ones, so the viewport goes to the top.
    if (*viewportRowCache_ < droppedRows) {
        viewportKind_ = ViewportKind::top;
    } else {
        *viewportRowCache_ -= droppedRows;
    }
}

void PageList::fixViewportAfterDrop(uint64_t droppedRows) noexcept {
    // evacuatePins may have flagged this record, but the viewport goes on using it from its new
    // place.
    viewportPin_->garbage = false;
    switch (viewportKind_) {
        case ViewportKind::active:
            break;
        case ViewportKind::top: {
            Pin top = activeTop();
            // With no history left above the active area, top and active show the same rows, so
            // the viewport becomes active.
            if (top.node == first_ && top.y == 0) {
                viewportKind_ = ViewportKind::active;
            }
            break;
        }
        case ViewportKind::pin:
            if (inActiveArea(*viewportPin_)) {
                viewportKind_ = ViewportKind::active;
            } else {
                adjustRowCache(droppedRows);
            }
            break;
    }
}

void PageList::eraseHistory() noexcept {
    noteReshape();
    bumpChangeCounter();
    uint64_t erased = 0;
    const Pin top = activeTop();
    std::optional<Pin> lastHistory;
    // The last history row is the one just above the active area. With top.y 12 it is row 11 of
    // the same page; with top.y 0 it is the last row of the nearest earlier page that has rows. If
    // there is none, nothing is erased.
    if (top.node != nullptr && top.y > 0) {
        lastHistory = Pin{top.node, static_cast<uint16_t>(top.y - 1), 0, false};
    } else if (top.node != nullptr) {
        for (PageNode* node = top.node->prev; node != nullptr; node = node->prev) {
            if (node->rows() > 0) {
                lastHistory = Pin{node, static_cast<uint16_t>(node->rows() - 1), 0, false};
                break;
            }
        }
    }
    if (lastHistory) {
        PageIterator rows =
            PageIterator::until(Pin{first_, 0, 0, false}, WalkDirection::down, *lastHistory);
        // Destroying the chunk's node inside the loop works because next() has already read the
        // link to the following page.
        while (std::optional<RowChunk> chunk = rows.next()) {
            PageNode* node = chunk->node;
            const uint16_t n = chunk->end;
            const uint16_t total = node->rows();
            if (n < total) {
                // The page also holds active rows: they move up, the erased rows are reset
                // and left below them.
                dropLeadingRows(node, n);
                erased += n;
            } else {
                evacuatePins(node, node->prev != nullptr ? node->prev : node->next);
                unlink(node);
                erased += total;
                destroyNode(node);
            }
        }
        totalRows_ -= erased;
    }
    fixViewportAfterDrop(erased);
}

// --- viewport

void PageList::scrollToActive() noexcept { viewportKind_ = ViewportKind::active; }

void PageList::scrollToTop() noexcept { viewportKind_ = ViewportKind::top; }

// Writes into the record already held instead of replacing it, so after init the viewport stays a
// tracked pin and is moved when its page is dropped.
void PageList::scrollToPin(const Pin& pin) noexcept {
    *viewportPin_ = Pin{pin.node, pin.y, pin.x, false};
    viewportKind_ = ViewportKind::pin;
}

// --- checks

bool PageList::verifyStructure() const noexcept {
    uint64_t rows = 0;
    uint64_t bytes = 0;
    const PageNode* previous = nullptr;
    auto bytesOf = [](const PageNode* node) {
        return node->bigPage ? node->header().memorySize : standardPageSize;
    };
    for (const PageNode* node = first_; node != nullptr; node = node->next) {
        if (node->prev != previous) {
            return false;
        }
        rows += node->rows();
        bytes += bytesOf(node);
        previous = node;
    }
    if (previous != last_ || rows != totalRows_) {
        return false;
    }
    if (spareNode_ != nullptr) {
        // The spare may be linked or stand apart; its bytes are added only when the walk above has
        // not counted them.
        bool linked = false;
        for (const PageNode* node = first_; node != nullptr; node = node->next) {
            linked = linked || node == spareNode_;
        }
        bytes += linked ? 0 : bytesOf(spareNode_);
    }
    if (bytes != pageBytes_) {
        return false;
    }
    for (const Pin* record : trackedPins_.entries()) {
        if (record->node == nullptr) {
            if (first_ != nullptr) {
                return false;
            }
            continue;
        }
        bool found = false;
        for (const PageNode* node = first_; node != nullptr && !found; node = node->next) {
            found = node == record->node;
        }
        // Row 0 is accepted even on a page with no rows in use, since evacuatePins puts pins there
        // whatever the target holds.
        if (!found || (record->y >= record->node->rows() && record->y != 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace zaririrovi
