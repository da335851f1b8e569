// A match as every search reports and keeps it: the pages and rows it covers and its first and
// last columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// An owned list of matches: the chunks of all of them in one array.
class MatchList final {
  public:
    explicit MatchList(Allocator& allocator) noexcept
        : allocator_(&allocator), matches_(allocator), chunks_(allocator) {}

    size_t size() const noexcept { return matches_.size(); }
    bool empty() const noexcept { return matches_.empty(); }
    SearchMatch at(size_t i) const noexcept {
        const Stored& m = matches_[i];
        return SearchMatch{chunks_.data() + m.firstChunk, m.chunkCount, m.startX, m.endX};
    }

    // Copies match in at the end; OutOfMemory leaves the list as it was.
    Status add(const SearchMatch& match) noexcept;
    // Keeps the first count matches.
    void truncate(size_t count) noexcept;
    // Removes match i, keeping the order of the rest.
    void removeAt(size_t i) noexcept;
    // Puts front's matches, last one first, before this list's; front is emptied. OutOfMemory
    // leaves both lists as they were.
    Status prependReversed(MatchList& front) noexcept;
    // Keeps the matches for which keep(index, match) is true, in order.
    template <typename Keep>
    void retain(Keep&& keep) noexcept {
        size_t kept = 0;
        size_t chunkEnd = 0;
        for (size_t i = 0; i < matches_.size(); ++i) {
            Stored stored = matches_[i];
            if (!keep(i, at(i))) continue;
            std::memmove(static_cast<void*>(chunks_.data() + chunkEnd),
                         chunks_.data() + stored.firstChunk, stored.chunkCount * sizeof(MatchChunk));
            stored.firstChunk = static_cast<uint32_t>(chunkEnd);
            chunkEnd += stored.chunkCount;
            matches_[kept++] = stored;
        }
        matches_.truncate(kept);
        chunks_.truncate(chunkEnd);
    }
    void clear() noexcept {
        matches_.clear();
        chunks_.clear();
    }

  private:
    struct Stored {
        uint32_t firstChunk;
        uint32_t chunkCount;
        uint16_t startX;
        uint16_t endX;
    };

    Allocator* allocator_;
    SearchArray<Stored> matches_;
    SearchArray<MatchChunk> chunks_;
};

}  // namespace zaririrovi
