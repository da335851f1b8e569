// The text-matching engine under every search: the plain text of a run of pages of one screen,
// the needle, and the way back from a hit to cells.
//
// Fed one page at a time (forward windows going down the screen, reverse windows going up, with
// their text and needle stored byte-reversed so that matching still runs left to right). After a
// search that finds nothing it forgets every page no later match could still need, so a search
// through any scrollback holds only a few pages at once.
//
// Invariants: each held page's runs (forward page order, the first at its byte 0) map its bytes
// back to cells; the pages' byte counts add up to the bytes held; the match-chunk scratch has room for a chunk per page held, so building a
// match never allocates. Matching is ASCII case-insensitive: text and needle are stored with
// 'A'-'Z' folded to 'a'-'z', every other byte compared as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "search/PageText.h"
#include "search/ReusedBlockAllocator.h"
#include "search/SearchArray.h"
#include "search/SearchMatch.h"

namespace zaririrovi {

class PageList;
struct PageNode;

enum class SearchDirection : uint8_t { forward = 0, reverse = 1 };

class SearchWindow final {
  public:
    // Below these a stretch is searched by comparing at every position; above, a vector of
    // positions at a time is checked against the needle's first, second and last bytes.
    static constexpr size_t vectorScanMinText = 52;
    static constexpr size_t vectorScanMinNeedle = 5;

    // Compressed pages are decoded into blocks from pageCopies (one at a time), or from a
    // block the window keeps when none is given.
    SearchWindow(Allocator& allocator, SearchDirection direction,
                 Allocator* pageCopies = nullptr) noexcept;

    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;

    // Copies the needle (folded; reversed end for end in a reverse window). OutOfMemory keeps
    // nothing.
    Status init(std::string_view needle) noexcept;

    SearchDirection direction() const noexcept { return direction_; }
    size_t needleLength() const noexcept { return needle_.size(); }
    size_t bytesHeld() const noexcept { return text_.size() - textBegin_; }
    size_t pagesHeld() const noexcept { return pages_.size() - pagesBegin_; }
    Allocator& pageCopies() const noexcept { return pageCopies_; }

    // Empties the window (capacities stay).
    void clear() noexcept;

    // Appends node's page (read through a private decoded copy when it is compressed: the node
    // stays compressed). Returns the bytes added. OutOfMemory leaves the window as it was. A
    // compressed page that does not decode empties the window, so no match is ever built across
    // it, and adds nothing.
    Result<size_t> append(const PageList& list, PageNode* node) noexcept;
    // For context pages above a region: appended only when the page's last row is soft-wrapped
    // (a match can only run out of it across a soft wrap). None when not added.
    Result<std::optional<size_t>> appendContext(const PageList& list, PageNode* node) noexcept;

    // The leftmost match from the search offset on. Its chunks are borrowed until the next call
    // on the window. After a miss only the last needle length - 1 bytes stay held; after a hit
    // the pages above the hit's page are dropped and the next search starts one byte after the
    // hit's start, so overlapping occurrences are all reported.
    std::optional<SearchMatch> next() noexcept;

  private:
    struct WindowPage {
        PageNode* node;
        uint64_t serial;
        size_t bytes;
        size_t firstRun;  // index into runs_
        uint32_t runCount;
        uint16_t rows;
    };

    // Offset of the first hit in [from, end) of the held text, relative to the oldest byte.
    std::optional<size_t> find(size_t from) const noexcept;
    Result<size_t> appendPage(const PageList& list, PageNode* node, bool onlyWrapped,
                              bool& added) noexcept;
    void dropOldestPages(size_t count) noexcept;
    void prune() noexcept;
    // Drops the space of pages already dropped once it is worth moving what stays.
    void reclaim() noexcept;
    // The cell of byte `offset` of held page `index`'s text as stored (reversed in a reverse
    // window).
    CellCoordinate cellAt(size_t index, size_t offset) noexcept;
    SearchMatch buildMatch(size_t start) noexcept;

    Allocator& allocator_;
    ReusedBlockAllocator ownCopies_;
    Allocator& pageCopies_;  // decoded copies of compressed pages
    SearchDirection direction_;
    SearchArray<uint8_t> needle_;
    SearchArray<uint8_t> text_;
    SearchArray<TextRun> runs_;
    size_t textBegin_ = 0;  // text_ before this index was dropped
    size_t runsBegin_ = 0;  // runs_ before this index were dropped
    SearchArray<WindowPage> pages_;
    size_t pagesBegin_ = 0;
    size_t searchOffset_ = 0;  // from the oldest byte held
    SearchArray<MatchChunk> chunks_;
    size_t runHint_ = 0;  // the run of the last byte mapped to its cell, within its page
};

// Folds 'A'-'Z' to 'a'-'z'.
constexpr uint8_t foldAscii(uint8_t byte) noexcept {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte | 0x20) : byte;
}

// Two needles are the same search when they are equal after folding ASCII letters.
bool sameNeedle(std::string_view a, std::string_view b) noexcept;

}  // namespace zaririrovi
