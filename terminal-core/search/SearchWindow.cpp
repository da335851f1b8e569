// Feeding, matching and pruning of a search window.
#include "search/SearchWindow.h"

#include <algorithm>
#include <cstring>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "search/NeedleScan.h"
#include "search/SearchLog.h"

namespace zaririrovi {

namespace {

// Dropped space at the front of the text is reclaimed once it passes this and half the list.
constexpr size_t compactThreshold = 64 * 1024;

// Reverses bytes in place, eight at a time from both ends.
void reverseBytes(uint8_t* bytes, size_t count) noexcept {
    size_t front = 0;
    size_t back = count;
    // At 16 bytes or more the two words cannot overlap. Each is byte-swapped and written to the
    // other end; the fewer than 16 bytes left in the middle are reversed singly. For 20 bytes that
    // is one round and a middle of 4.
    while (back - front >= 16) {
        uint64_t head = 0;
        uint64_t tail = 0;
        std::memcpy(&head, bytes + front, 8);
        std::memcpy(&tail, bytes + back - 8, 8);
        head = __builtin_bswap64(head);
        tail = __builtin_bswap64(tail);
        std::memcpy(bytes + front, &tail, 8);
        std::memcpy(bytes + back - 8, &head, 8);
        front += 8;
        back -= 8;
    }
    std::reverse(bytes + front, bytes + back);
}

}  // namespace

bool sameNeedle(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(static_cast<uint8_t>(a[i])) != foldAscii(static_cast<uint8_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// ownCopies_ is declared before pageCopies_ and so is constructed first, which lets the reference
// bind to it when the caller gives no allocator.
SearchWindow::SearchWindow(Allocator& allocator, SearchDirection direction,
                           Allocator* pageCopies) noexcept
    : allocator_(allocator), ownCopies_(allocator),
      pageCopies_(pageCopies != nullptr ? *pageCopies : ownCopies_), direction_(direction), needle_(allocator), text_(allocator),
      runs_(allocator), pages_(allocator), chunks_(allocator) {}

Status SearchWindow::init(std::string_view needle) noexcept {
    // Built in a local array so that a failed reserve leaves the current needle and window
    // untouched.
    SearchArray<uint8_t> copy(allocator_);
    if (Status s = copy.reserve(needle.size()); !s) return s;
    for (char c : needle) copy.pushReserved(foldAscii(static_cast<uint8_t>(c)));
    if (direction_ == SearchDirection::reverse) std::reverse(copy.begin(), copy.end());
    needle_ = std::move(copy);
    // The search offset was reached with the previous needle, so it says nothing about where this
    // one may occur; the held pages go with it.
    clear();
    return Status::success();
}

void SearchWindow::clear() noexcept {
    text_.clear();
    runs_.clear();
    pages_.clear();
    textBegin_ = 0;
    runsBegin_ = 0;
    pagesBegin_ = 0;
    searchOffset_ = 0;
}

Result<size_t> SearchWindow::append(const PageList& list, PageNode* node) noexcept {
    bool added = false;
    return appendPage(list, node, false, added);
}

Result<std::optional<size_t>> SearchWindow::appendContext(const PageList& list,
                                                          PageNode* node) noexcept {
    bool added = false;
    Result<size_t> bytes = appendPage(list, node, true, added);
    if (!bytes) return bytes.error();
    // An empty optional tells a page that was not added from one that was added with zero bytes.
    if (!added) return std::optional<size_t>{};
    return std::optional<size_t>{*bytes};
}

Result<size_t> SearchWindow::appendPage(const PageList& list, PageNode* node, bool onlyWrapped,
                                        bool& added) noexcept {
    added = false;
    Result<PageView> view = list.cloneText(node, pageCopies_);
    if (!view) {
        // Running out of memory keeps the held pages, so the caller can retry. Any other error
        // empties the window, because text on the two sides of the unreadable page must not become
        // adjacent.
        if (view.error() == CoreError::outOfMemory) return CoreError::outOfMemory;
        logMessage(LogLevel::error, SearchLogScope::window,
                   "failed to clone compressed terminal page");
        clear();
        return size_t{0};
    }
    const Page& page = view->page();
    const bool wrapped = page.rows > 0 && page.row(static_cast<uint16_t>(page.rows - 1)).soft_wrapped();
    if (onlyWrapped && !wrapped) return size_t{0};

    // Has to run before the offsets below are taken, since it moves text and runs to the front.
    reclaim();
    if (Status s = pages_.reserveMore(1); !s) return s.error();
    // A match has at most one chunk per held page, so matching the capacity of pages_ lets
    // buildMatch push without a check.
    if (Status s = chunks_.reserve(pages_.capacity()); !s) return s.error();

    const size_t before = text_.size();
    const size_t runsBefore = runs_.size();
    const CellTextPlanes* planes = view->textPlanes();
    const Status written = planes != nullptr ? appendPageText(page, *planes, text_, runs_)
                                             : appendPageText(page, text_, runs_);
    if (!written) return written.error();
    if (!wrapped) {
        // The line feed ending the page belongs to its last written cell.
        const size_t written = text_.size() - before;
        const CellCoordinate last =
            written > 0 ? cellOfByte(runs_.data() + runsBefore, runs_.size() - runsBefore, written - 1)
                        : CellCoordinate{};
        // Run offsets count from the page's own first byte, so the line feed's run starts at the
        // number of bytes written before it.
        const TextRun feed{static_cast<uint32_t>(written), last.x, static_cast<uint16_t>(last.y),
                           false};
        // Either push may fail after the page's text is in, so both arrays are cut back to where
        // this page began.
        if (!text_.push('\n') || !runs_.push(feed)) {
            text_.truncate(before);
            runs_.truncate(runsBefore);
            return CoreError::outOfMemory;
        }
    }
    const size_t bytes = text_.size() - before;
    // Only the bytes are reversed. The runs stay in forward order, and cellAt converts the offset
    // instead. The page's line feed now comes first, between this page and the one below it, which
    // was appended earlier.
    if (direction_ == SearchDirection::reverse) {
        reverseBytes(text_.data() + before, bytes);
    }
    pages_.pushReserved(WindowPage{node, node->serial, bytes, runsBefore,
                                   static_cast<uint32_t>(runs_.size() - runsBefore), page.rows});
    added = true;
    return bytes;
}

void SearchWindow::reclaim() noexcept {
    // More than half the array is dropped space, so the move copies less than it frees: with 70000
    // of 100000 bytes dropped, 30000 move. Pages record byte counts and not text positions, so
    // they need no correction.
    if (textBegin_ > compactThreshold && textBegin_ * 2 > text_.size()) {
        text_.dropFront(textBegin_);
        textBegin_ = 0;
    }
    if (runsBegin_ > 0 && runsBegin_ * 2 > runs_.size()) {
        runs_.dropFront(runsBegin_);
        // firstRun is an absolute index into runs_, so it shifts with the runs.
        for (size_t i = pagesBegin_; i < pages_.size(); ++i) pages_[i].firstRun -= runsBegin_;
        runsBegin_ = 0;
    }
    if (pagesBegin_ > 0 && pagesBegin_ * 2 > pages_.size()) {
        pages_.dropFront(pagesBegin_);
        pagesBegin_ = 0;
    }
}

CellCoordinate SearchWindow::cellAt(size_t index, size_t offset) noexcept {
    const WindowPage& page = pages_[index];
    // In a reversed page of 10 bytes, stored offset 0 is forward byte 9.
    const size_t forward = direction_ == SearchDirection::reverse ? page.bytes - 1 - offset : offset;
    return cellOfByte(runs_.data() + page.firstRun, page.runCount, forward, runHint_);
}

std::optional<size_t> SearchWindow::find(size_t from) const noexcept {
    const size_t length = needle_.size();
    const uint8_t* text = text_.data() + textBegin_ + from;
    // The caller keeps from within bytesHeld(), or this subtraction would wrap.
    const size_t size = bytesHeld() - from;
    if (size < length) return std::nullopt;
    const uint8_t* needle = needle_.data();
    if (size < vectorScanMinText || length < vectorScanMinNeedle) {
        for (size_t p = 0; p + length <= size; ++p) {
            if (std::memcmp(text + p, needle, length) == 0) return from + p;
        }
        return std::nullopt;
    }
    const size_t at = simd::findNeedle(text, size, needle, length);
    // findNeedle reports a miss by returning the text size.
    if (at == size) return std::nullopt;
    return from + at;
}

std::optional<SearchMatch> SearchWindow::next() noexcept {
    const size_t length = needle_.size();
    // Turning away an empty needle here also keeps prune from subtracting 1 from a length of 0.
    if (length == 0 || bytesHeld() < length) return std::nullopt;
    const std::optional<size_t> hit = find(std::min(searchOffset_, bytesHeld()));
    if (!hit) {
        prune();
        return std::nullopt;
    }
    return buildMatch(*hit);
}

void SearchWindow::dropOldestPages(size_t count) noexcept {
    // Only the begin marks move, and all three together; reclaim frees the space on a later
    // append. The count must not exceed the pages held.
    for (size_t i = 0; i < count; ++i) {
        textBegin_ += pages_[pagesBegin_].bytes;
        runsBegin_ += pages_[pagesBegin_].runCount;
        ++pagesBegin_;
    }
}

void SearchWindow::prune() noexcept {
    // A match that needs text not yet appended can have at most this many of its bytes in the
    // window. A one-byte needle needs none, so everything goes.
    const size_t keep = needle_.size() - 1;
    if (keep == 0) {
        clear();
        return;
    }
    size_t sum = 0;
    size_t oldestNeeded = pages_.size();
    // Whole pages are kept, newest first, until they cover keep bytes. With a 5-byte needle and
    // pages of 100 and 3 bytes, both stay, and the search resumes at offset 99 of 103.
    while (oldestNeeded > pagesBegin_ && sum < keep) {
        --oldestNeeded;
        sum += pages_[oldestNeeded].bytes;
    }
    dropOldestPages(oldestNeeded - pagesBegin_);
    searchOffset_ = bytesHeld() >= keep ? bytesHeld() - keep : 0;
}

SearchMatch SearchWindow::buildMatch(size_t start) noexcept {
    // Inclusive, so that the loops below find the page holding the last matched byte. With pages
    // of 10 and 8 bytes, a 5-byte hit at 8 ends at 12: it starts at offset 8 of the first page and
    // ends at offset 2 of the second.
    const size_t end = start + needle_.size() - 1;
    size_t first = pagesBegin_;
    size_t firstStart = 0;  // byte offset of page `first`
    while (firstStart + pages_[first].bytes <= start) firstStart += pages_[first++].bytes;
    size_t last = first;
    size_t lastStart = firstStart;
    while (lastStart + pages_[last].bytes <= end) lastStart += pages_[last++].bytes;

    const CellCoordinate from = cellAt(first, start - firstStart);
    const CellCoordinate to = cellAt(last, end - lastStart);
    chunks_.clear();
    const auto row = [](uint32_t y) { return static_cast<uint16_t>(y); };
    for (size_t p = first; p <= last; ++p) {
        const WindowPage& page = pages_[p];
        const uint16_t top = p == first ? row(from.y) : 0;
        // endRow is exclusive, hence the 1 added to the last cell's row; a page the match runs
        // through is covered to its end.
        const uint16_t bottom = p == last ? row(to.y + 1) : page.rows;
        chunks_.pushReserved(MatchChunk{page.node, page.serial, top, bottom});
    }
    // Holds a pointer into chunks_, so the changes below are made in place and show through it.
    SearchMatch match{chunks_.data(), chunks_.size(), from.x, to.x};

    if (direction_ == SearchDirection::reverse) {
        // The text ran bottom to top: turn the chunks and columns to read top to bottom.
        std::reverse(chunks_.begin(), chunks_.end());
        MatchChunk& top = chunks_[0];
        MatchChunk& bottom = chunks_.back();
        if (chunks_.size() == 1) {
            // In a reverse window from is the bottom cell and to the top one. A match on rows 5 to
            // 7 was stored as firstRow 7, endRow 6 and becomes firstRow 5, endRow 8.
            top = MatchChunk{top.node, top.serial, static_cast<uint16_t>(top.endRow - 1),
                             static_cast<uint16_t>(top.firstRow + 1)};
        } else {
            top.firstRow = static_cast<uint16_t>(top.endRow - 1);
            // The last page in window order is the topmost on the screen, and the match leaves it
            // through its bottom row.
            top.endRow = pages_[last].rows;
            // Read from firstRow before that is zeroed: it still holds the row of the match's last
            // cell. Chunks between top and bottom already cover full pages.
            bottom.endRow = static_cast<uint16_t>(bottom.firstRow + 1);
            bottom.firstRow = 0;
        }
        std::swap(match.startX, match.endX);
    }
    dropOldestPages(first - pagesBegin_);
    // The hit's page is now the oldest, so the offset is counted from its start. Searching for
    // "aa" in "aaa" thus reports hits at 0 and 1.
    searchOffset_ = start - firstStart + 1;
    return match;
}

}  // namespace zaririrovi
