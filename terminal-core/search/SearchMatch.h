// A match as every search reports and keeps it: the pages and rows it covers and its first and
// last columns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"
#include "search/SearchArray.h"

namespace zaririrovi {

struct PageNode;

// The rows [firstRow, endRow) of one page that a match touches; serial is the node's serial
// when the page was read, so a holder can tell that the page was replaced or discarded.
struct MatchChunk {
    PageNode* node = nullptr;
    uint64_t serial = 0;
    uint16_t firstRow = 0;
    uint16_t endRow = 0;
};

// One match, top page first. Its first cell is (chunks[0].node, chunks[0].firstRow, startX); its
// last cell, inclusive, is (last chunk's node, its endRow - 1, endX). The chunks are borrowed
// from whoever returned the match.
struct SearchMatch {
    const MatchChunk* chunks = nullptr;
    size_t chunkCount = 0;
    uint16_t startX = 0;
    uint16_t endX = 0;

    const MatchChunk& first() const noexcept { return chunks[0]; }
    const MatchChunk& last() const noexcept { return chunks[chunkCount - 1]; }
};

// An owned list of matches, kept in fixed-size blocks so that a list of millions grows at either
// end without ever copying what it holds. A match's chunk is stored with it; the few matches
// that cross a page edge keep their chunks in a side array.
class MatchList final {
  public:
    static constexpr size_t blockMatches = 2048;
    // The size of one block (every block a list allocates for matches has it).
    static constexpr size_t blockBytes() noexcept;

    explicit MatchList(Allocator& allocator) noexcept
        : allocator_(&allocator), blocks_(allocator), overflow_(allocator) {}
    ~MatchList() { release(); }

    MatchList(const MatchList&) = delete;
    MatchList& operator=(const MatchList&) = delete;

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    SearchMatch at(size_t i) const noexcept {
        const Stored& m = slot(i);
        if (m.overflowEntry == 0) return SearchMatch{&m.chunk, 1, m.startX, m.endX};
        const MatchChunk* entry = overflow_.data() + (m.overflowEntry - 1);
        return SearchMatch{entry + 1, static_cast<size_t>(entry->serial), m.startX, m.endX};
    }

    // Copies match in at the end; OutOfMemory leaves the list as it was.
    Status add(const SearchMatch& match) noexcept;
    // Puts front's matches, last one first, before this list's; front is emptied. OutOfMemory
    // leaves both lists as they were.
    Status prependReversed(MatchList& front) noexcept;
    // Keeps the matches for which keep(index, match) is true, in order.
    template <typename Keep>
    void retain(Keep&& keep) noexcept {
        size_t kept = 0;
        bool overflowUsed = false;
        for (size_t i = 0; i < size_; ++i) {
            if (!keep(i, at(i))) continue;
            const Stored stored = slot(i);
            overflowUsed |= stored.overflowEntry != 0;
            slot(kept++) = stored;
        }
        size_ = kept;
        if (!overflowUsed) overflow_.clear();
        releaseUnusedBlocks();
    }
    void clear() noexcept { release(); }

  private:
    struct Stored {
        MatchChunk chunk;  // the only chunk when overflowEntry is 0
        // Else 1 + the index of its entry in overflow_: an entry whose serial is the chunk
        // count, followed by the chunks. Keeps a stored match at 32 bytes.
        uint32_t overflowEntry;
        uint16_t startX;
        uint16_t endX;
    };
    static_assert(sizeof(Stored) == 32);

    Stored& slot(size_t i) const noexcept {
        const size_t position = head_ + i;
        return blocks_[position / blockMatches][position % blockMatches];
    }
    // The chunk part of a stored match: inline or appended to overflow_ (room reserved).
    Stored store(const SearchMatch& match) noexcept;
    // Room for that many more overflow entries; OutOfMemory when it cannot be had.
    Status reserveOverflow(size_t entries) noexcept;
    // Free slots for count more matches at the back / at the front. OutOfMemory leaves the list
    // as it was.
    Status reserveBack(size_t count) noexcept;
    Status reserveFront(size_t count) noexcept;
    Stored* newBlock() noexcept;
    void freeBlock(Stored* block) noexcept;
    // Frees blocks that hold no match.
    void releaseUnusedBlocks() noexcept;
    void release() noexcept;

    Allocator* allocator_;
    SearchArray<Stored*> blocks_;
    size_t head_ = 0;  // slot of match 0 in the first block
    size_t size_ = 0;
    SearchArray<MatchChunk> overflow_;
};

constexpr size_t MatchList::blockBytes() noexcept { return sizeof(Stored) * blockMatches; }

}  // namespace zaririrovi
