#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page-list/CompressedCopyAllocator.h"
#include "page-list/PageCompression.h"
#include "page-list/PageCompressionPass.h"
#include "page-list/PageListResizeRequest.h"
#include "page-list/PageNode.h"
#include "page-list/PageNodePool.h"
#include "page-list/Pin.h"
#include "page-list/PinPool.h"
#include "page-list/PinTrackedSet.h"
#include "page-list/ViewportScroll.h"
#include "page/Page.h"
#include "page/PageCapacity.h"
#include "page/PageContent.h"
#include "page/PagePool.h"

namespace zaririrovi {

// What the viewport shows: the active area, the list from its first row, or the list from the
// row of the viewport pin.
enum class ViewportKind : uint8_t { active = 0, top = 1, pin = 2 };

// Which scrollback limit a prune enforces.
enum class PruneMode : uint8_t { bytes, rows };

// A capacity a page was given, and which of its resources the page it was measured on used.
struct CapacityRecord {
    PageCapacity capacity;
    bool stylesInUse = false;
    bool graphemesInUse = false;
    bool stringsInUse = false;
    bool hyperlinksInUse = false;
    bool hyperlinkCellsInUse = false;
    bool valid = false;
};

// Everything one screen shows and remembers: a doubly linked list of page nodes with the
// scrollback at the front and the active area (the last `rows` rows) at the back. It grows one
// row at a time at the bottom, drops its oldest pages when the scrollback passes its byte or row
// limit, keeps the viewport, and owns the pools of nodes, standard page blocks and pin records.
//
// Invariants: totalRows() is the sum of the nodes' rows in use and, once built, at least rows();
// pageBytes() counts 397,312 bytes per standard page and its own size for a big page (a spare
// node stays counted). Every node page access goes through PageNode::access.
class PageList final {
  public:
    static constexpr uint64_t noLimit = std::numeric_limits<uint64_t>::max();
    static constexpr uint64_t changeCounterMask = (uint64_t{1} << 48) - 1;

    // general: nodes, pin records, the tracked set and the pools' arrays; pages: whole
    // zero-filled blocks aligned to 4096.
    PageList(Allocator& general, Allocator& pages) noexcept;
    ~PageList();

    PageList(const PageList&) = delete;
    PageList& operator=(const PageList&) = delete;

    // Preheats the pools, builds the pages for a cols × rows grid (none for zero rows) and
    // tracks the viewport pin. OutOfMemory leaves an empty list.
    Status init(uint16_t cols, uint16_t rows) noexcept;

    // --- shape

    PageNode* first() const noexcept { return first_; }
    PageNode* last() const noexcept { return last_; }
    uint16_t cols() const noexcept { return cols_; }
    uint16_t rows() const noexcept { return rows_; }
    uint64_t totalRows() const noexcept { return totalRows_; }
    uint64_t pageBytes() const noexcept { return pageBytes_; }
    uint64_t nextSerial() const noexcept { return nextSerial_; }
    // 48 bits, wrapping: bumped by every change of the list's shape.
    uint64_t changeCounter() const noexcept { return changeCounter_; }
    // Bumped by every change other than growth at the end and pruning at the front: nodes
    // linked elsewhere, rows of a node or of the active area changed otherwise. Nodes stay
    // allocated while the list lives, so a node read after such changes only is still a node.
    uint64_t reshapeCount() const noexcept { return reshapes_; }

    // Appends one row at the bottom: the last page takes it when it has room (nothing is
    // returned), else a new page is added (the node is returned), recycling the oldest page when
    // the byte limit asks for it. OutOfMemory leaves the list exactly as it was.
    Result<PageNode*> grow() noexcept;

    // Drops the oldest pages while the scrollback is over the limit of mode. The page holding
    // the first active row is never dropped.
    void prune(PruneMode mode) noexcept;

    // Removes every row above the active area.
    void eraseHistory() noexcept;

    // Releases a node's page (a standard block back to the pool, a big one freed), lowers
    // pageBytes() and returns the node to the node pool. The node must be unlinked.
    void destroyNode(PageNode* node) noexcept;
    // destroyNode for node and every node after it; they must not be in the list.
    void destroyNodeChain(PageNode* node) noexcept;

    // --- limits

    // The scrollback limits (noLimit for none). The minimums keep the pages of the active area
    // plus one, and one standard page of rows.
    void setScrollbackLimits(uint64_t maxBytes, uint64_t maxRows) noexcept;
    uint64_t maxBytes() const noexcept { return maxBytes_; }
    uint64_t minMaxBytes() const noexcept { return minMaxBytes_; }
    uint64_t maxScrollbackRows() const noexcept { return maxScrollbackRows_; }
    uint64_t minScrollbackRows() const noexcept { return minScrollbackRows_; }

    // --- viewport

    ViewportKind viewportKind() const noexcept { return viewportKind_; }
    const Pin& viewportPin() const noexcept { return *viewportPin_; }
    void scrollToActive() noexcept;
    void scrollToTop() noexcept;
    // Shows the list from pin's row.
    void scrollToPin(const Pin& pin) noexcept;
    // The absolute row of the viewport pin, as the scrollbar query last computed it.
    std::optional<uint64_t> viewportRowCache() const noexcept { return viewportRowCache_; }
    void setViewportRowCache(std::optional<uint64_t> row) noexcept { viewportRowCache_ = row; }
    // Moves the viewport (PageListScroll.cpp); every request bumps the change counter.
    void scroll(const ViewportScroll& request) noexcept;

    // --- points and pins

    std::optional<Pin> pin(const Point& point) const noexcept;
    std::optional<Point> pointFromPin(PointTag tag, const Pin& pin) const noexcept;
    // The first row of a space, column 0 (for a pinned viewport the viewport pin itself).
    Pin getTopLeft(PointTag tag) const noexcept;
    // The last row and column of a space; nothing for `history` without scrollback.
    std::optional<Pin> getBottomRight(PointTag tag) const noexcept;

    // A record that follows value through every change until untracked.
    Result<Pin*> trackPin(const Pin& value) noexcept;
    // Stops tracking record; nothing happens for a record that is not tracked here.
    void untrackPin(Pin* record) noexcept;
    const TrackedPinSet& trackedPins() const noexcept { return trackedPins_; }

    // --- page replacement

    // Replaces node's page by a clone with one capacity field grown (none: same capacity,
    // rebuilt tables). Tracked pins move along; returns the replacement. OutOfSpace when the
    // field cannot grow, OutOfMemory when memory runs out; the node is then unchanged.
    Result<PageNode*> increaseCapacity(PageNode* node, CapacityAdjustment adjustment) noexcept;

    // Copies cells [first, end) of a source row into row y of node, growing the page when it
    // runs out of room. Never fails: when the page cannot grow, a cell is copied without the
    // style, hyperlink or graphemes that do not fit (logged once). Returns the node now holding
    // the row. A source on node's own page follows the page when it is replaced.
    PageNode* copyRowCellsGrowing(PageNode* node, uint16_t y, Page& source, uint16_t sourceY,
                                  uint16_t first, uint16_t end) noexcept;
    // The whole row (the columns both pages have).
    PageNode* copyRowGrowing(PageNode* node, uint16_t y, Page& source, uint16_t sourceY) noexcept;

    // Splits the page holding at into two nodes so that the smaller half takes the row of at
    // (the cursor's row when a page cannot grow). OutOfSpace for a page of one row or a failed
    // copy, OutOfMemory; the page is intact in both cases.
    Status splitPage(const Pin& at) noexcept;

    // A node kept aside for reuse (standard, uncompressed pages only are reused).
    PageNode* spareNode() const noexcept { return spareNode_; }
    void setSpareNode(PageNode* node) noexcept { spareNode_ = node; }

    // The pool of standard page blocks and the general allocator (page compression takes its
    // scratch blocks and its copies from them).
    PagePool& pagePool() noexcept { return pagePool_; }
    Allocator& allocator() const noexcept { return general_; }

    // --- snapshot restore (PageListRestore.cpp)

    // A node with an empty page of capacity laid out in fresh memory, not linked; counted in
    // pageBytes() until destroyNode. OutOfMemory.
    Result<PageNode*> makeDetachedNode(const PageCapacity& capacity) noexcept;
    // Replaces every page by the chain first..last (linked through prev and next, taken over;
    // it holds at least rows() rows): tracked pins move to its first row flagged garbage and the
    // viewport follows the active area.
    void adoptPages(PageNode* first, PageNode* last) noexcept;
    // Links node in front of the first page, as the oldest row of the scrollback.
    void prependPage(PageNode* node) noexcept;

    // --- page compression (the list keeps the incremental pass's cursor)

    // Compresses node's page in place; true when it now is compressed, false when it was left
    // as it was (already compressed, size, incompressible, memory, refused advice).
    bool compressNode(PageNode* node) noexcept;
    // node's page to read without restoring it: borrowed when plain, else a private decoded
    // copy from allocator (OutOfMemory, or the decoder's error for damaged bytes).
    Result<PageView> cloneCompressed(const PageNode* node, Allocator& allocator) const noexcept;
    // The same for a reader of the text only (PageCompression::cloneText).
    Result<PageView> cloneText(const PageNode* node, Allocator& allocator) const noexcept;
    // One bounded step, or a full pass, compressing the pages off screen above the active area.
    CompressionProgress compressPages(CompressionMode mode) noexcept;

    // The capacity of every fresh page: the standard one cut to cols columns.
    static PageCapacity baseCapacity(uint16_t cols) noexcept;
    // baseCapacity(cols()), worked out once per width: every added page asks for it.
    PageCapacity ownBaseCapacity() const noexcept;

    // Checks the list's bookkeeping (links, row and byte totals, pins on live nodes).
    bool verifyStructure() const noexcept;

    // --- resize

    // Changes the width and/or the active height (see PageListResizeRequest). Tracked pins stay
    // on their content. On error the list is consistent, at least rows() rows long, with no pin
    // on a released page.
    Status resize(const PageListResizeRequest& request) noexcept;
    // Rows keep their identity: narrowing cuts cells off the right, widening adds blank cells;
    // a taller active area takes rows back from scrollback or adds blank rows, a shorter one
    // drops trailing blank rows and pushes the rest into scrollback.
    Status resizeWithoutReflow(const PageListResizeRequest& request) noexcept;
    // Re-wraps every logical line at newCols. Builds the new pages beside the old ones and
    // releases the old pages only once everything is written: a failure leaves the list as it
    // was.
    Status reflow(uint16_t newCols, const PageListResizeRequest& request) noexcept;

  private:
    struct NewPage {
        PageNode* node;
        PageBlock block;
    };

    // --- resize helpers
    struct ScrollbackLimits {
        uint64_t maxBytes, minMaxBytes, maxRows, minRows;
    };
    struct ReflowWriter;
    struct ReflowPin;
    struct ReflowSource;
    ScrollbackLimits limits() const noexcept;
    void restoreLimits(const ScrollbackLimits& saved) noexcept;
    void updateMinimumLimits(uint16_t newCols, uint16_t newRows) noexcept;
    Status growColsWithoutReflow(uint16_t newCols) noexcept;
    // Before a widening without re-wrap: drops the oldest rows whose wider pages would pass the
    // byte limit (never the active area or the row a pinned viewport shows), so the widened
    // list stays within it and keeps the newest history. Allocates nothing.
    void dropRowsPastByteLimit(uint16_t oldCols, uint16_t newCols) noexcept;
    Status rebuildWider(PageNode* node, uint16_t oldCols, uint16_t newCols) noexcept;
    // The capacity of the pages that take a page's rows at a greater width.
    PageCapacity widerCapacity(const Page& page, uint16_t newCols) const noexcept;
    // Removes the first n rows of node, which keeps others; pins on them go to row 0, flagged.
    void dropLeadingRows(PageNode* node, uint16_t n) noexcept;
    // Moves rows from the top of node to the end of the previous page while it has room;
    // returns how many moved (pins are left to the caller).
    uint16_t moveRowsIntoPrevious(PageNode* node, uint16_t oldCols) noexcept;
    // Undoes moveRowsIntoPrevious: the previous page drops its last `moved` rows.
    void takeBackMovedRows(PageNode* node, uint16_t moved) noexcept;
    void shrinkColsWithoutReflow(uint16_t newCols) noexcept;
    Status growRows(uint16_t newRows, const PageListResizeRequest& request) noexcept;
    void shrinkRows(uint16_t newRows) noexcept;
    bool pinOnRow(const PageNode* node, uint16_t y) const noexcept;
    void insertBefore(PageNode* anchor, PageNode* node) noexcept;
    // The rows with continues_previous from from's row up to top's row, both included.
    uint64_t wrapsBetween(const Pin& from, const Pin& top) const noexcept;
    Status reflowRows(ReflowWriter& writer, ReflowSource& source) noexcept;
    Status reflowRow(ReflowWriter& writer, ReflowSource& source, PageNode* node,
                     uint16_t y) noexcept;
    Status reflowCell(ReflowWriter& writer, Page& source, const Cell& from) noexcept;
    Status reflowStartPage(ReflowWriter& writer) noexcept;
    Status reflowNewRow(ReflowWriter& writer) noexcept;
    Status reflowMoveLastRow(ReflowWriter& writer) noexcept;
    Status reflowFinish(ReflowWriter& writer, const PageListResizeRequest& request, Pin* cursorPin,
                        Pin* topAnchor, uint64_t wrapsAbove, uint64_t rowsBelow) noexcept;
    // --- end of resize helpers

    // --- viewport scrolling helpers (PageListScroll.cpp)
    void settleViewport(const Pin& pin, bool allowTop) noexcept;
    void scrollRows(int64_t n) noexcept;
    void scrollPrompts(int64_t n) noexcept;

    void noteReshape() noexcept { ++reshapes_; }
    void bumpChangeCounter() noexcept { changeCounter_ = (changeCounter_ + 1) & changeCounterMask; }
    uint64_t takeSerial() noexcept { return nextSerial_++; }

    // A node with page memory for capacity laid out in it (rows in use as given). With
    // `populate`, a standard block that was never written is taken into memory in one call.
    Result<PageNode*> makeNode(const PageCapacity& capacity, uint16_t rowsInUse,
                               bool populate = false) noexcept;
    // The spare node when it can hold a page of capacity (taken out of spareNode_).
    PageNode* takeSpareFor(const PageCapacity& capacity) noexcept;
    // Lays capacity out afresh in a node's standard block (zeroed first).
    void relayout(PageNode* node, const PageCapacity& capacity, uint16_t rowsInUse) noexcept;
    // Initialises the page in a node's standard block; rows before staleRowsEnd may still hold
    // old cells (see PageNode::staleRowsEnd). The caller has zeroed everything else.
    void layOut(PageNode* node, const PageCapacity& capacity, uint16_t rowsInUse,
                uint16_t staleRowsEnd) noexcept;
    // relayout with one row in use for the page about to become the last one; when the block
    // held a page of the same capacity, only the row array and the tables are cleared now and
    // the cells of the other rows are left stale (see PageNode::staleRowsEnd).
    void relayoutForGrowth(PageNode* node, const PageCapacity& capacity) noexcept;
    // Drops a node pruned off the top: kept aside, block and content, as memory for a page
    // growth adds later (the oldest kept one is destroyed to make room).
    void dropPruned(PageNode* node) noexcept;
    // A kept pruned node whose block takes a page of size bytes (the smallest such), counted in
    // pageBytes() again; null when none does.
    PageNode* takePrunedFor(uint64_t size) noexcept;
    // Whether a page of size bytes may be laid out in node's block: a standard block takes any
    // page that fits it; a block of its own a page too big for a standard block that leaves at
    // most 1/maxUnusedBlockShare of it unused, so that reuse never raises the bytes per row by
    // much.
    static bool blockTakes(const PageNode* node, uint64_t size) noexcept;
    // The bytes pageBytes() counts for node's block.
    static uint64_t blockBytes(const PageNode* node) noexcept {
        return node->bigPage ? node->header().memorySize : standardPageSize;
    }
    // Zeroes the cells and flags of the stale rows [y, end) of node (row y alone when end is 0).
    // Growth clears just the row coming into use: its lines are then in cache when it is
    // written, which a larger clear ahead of use measured slower. Growth prefetches the row
    // after it instead, which took a third off the p99 of small writes.
    static void clearStaleRowsFrom(PageNode* node, uint16_t y, uint16_t end = 0) noexcept;
    // The last page's final rows, one grow at a time: brings a slice of what relayoutForGrowth
    // will write in the block the next page takes (its row array, its tables and its first row)
    // into cache, so that the write that adds the page does not wait for cold memory all at
    // once. rowsLeft is the rows the last page still has room for.
    void prefetchNextBlock(uint16_t rowsLeft) const noexcept;
    static constexpr uint16_t prefetchRows = 64;
    // Clears every stale row of node; done before the node stops being the last one, and before
    // operations that may take rows into use other than by growing.
    static void clearStaleRows(PageNode* node) noexcept;
    void append(PageNode* node) noexcept;
    void insertAfter(PageNode* anchor, PageNode* node) noexcept;
    void unlink(PageNode* node) noexcept;
    void releasePageMemory(PageNode* node) noexcept;

    // The capacity of the page that follows the last one, and the record it leaves.
    PageCapacity nextPageCapacity(CapacityRecord& record) const noexcept;
    void rememberCapacity(const CapacityRecord& record) noexcept;

    // The node and row of the first active row.
    Pin activeTop() const noexcept;
    Pin spaceTop(PointTag tag) const noexcept;
    // True when pin lies at or below the first active row.
    bool inActiveArea(const Pin& pin) const noexcept;
    // Moves every tracked pin on node to target, row 0, column 0, flagged garbage.
    void evacuatePins(PageNode* node, PageNode* target) noexcept;
    // After rows left the top: unflags the viewport pin and fixes the viewport kind.
    void fixViewportAfterDrop(uint64_t droppedRows) noexcept;
    void adjustRowCache(uint64_t droppedRows) noexcept;

    Allocator& general_;
    PageNodePool nodePool_;
    PagePool pagePool_;
    // Compression's scratch block for big pages.
    LargeScratch largeScratch_;
    // Where the encoded copies of compressed pages are kept.
    CompressedCopyAllocator compressedCopies_;
    PinPool pinPool_;
    TrackedPinSet trackedPins_;

    PageNode* first_ = nullptr;
    PageNode* last_ = nullptr;
    uint64_t nextSerial_ = 0;
    uint64_t pageBytes_ = 0;
    uint64_t changeCounter_ = 0;
    uint64_t reshapes_ = 0;
    PageNode* spareNode_ = nullptr;
    mutable PageCapacity ownBase_{};
    mutable bool ownBaseKnown_ = false;
    // Pruned pages whose blocks pages that growth adds take over (see dropPruned), oldest
    // first, empty slots last; not linked and not counted in pageBytes_.
    static constexpr size_t maxKeptPrunedPages = 2;
    static constexpr uint64_t maxUnusedBlockShare = 8;
    PageNode* pruned_[maxKeptPrunedPages] = {};
    CapacityRecord recentCapacities_[3];
    uint8_t recentIndex_ = 0;
    uint64_t maxBytes_ = noLimit;
    uint64_t minMaxBytes_ = 0;
    uint64_t maxScrollbackRows_ = noLimit;
    uint64_t minScrollbackRows_ = 0;
    uint64_t totalRows_ = 0;
    Pin* viewportPin_ = nullptr;
    std::optional<uint64_t> viewportRowCache_;
    uint16_t cols_ = 0;
    uint16_t rows_ = 0;
    ViewportKind viewportKind_ = ViewportKind::active;
    Pin detachedViewportPin_;  // stands in before init tracks the real one
    PageCompressionPass compressionPass_;
};

}  // namespace zaririrovi
