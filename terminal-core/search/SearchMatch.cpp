// Owned match lists in blocks.
#include "search/SearchMatch.h"

#include <cstring>
#include <limits>

namespace zaririrovi {

MatchList::Stored* MatchList::newBlock() noexcept {
    return allocator_->allocateArray<Stored>(blockMatches);
}

void MatchList::freeBlock(Stored* block) noexcept {
    // The count must match the one newBlock allocated with.
    allocator_->deallocateArray(block, blockMatches);
}

namespace {

// Overflow entries a match of count chunks takes: its count, then its chunks.
constexpr size_t overflowEntries(size_t count) noexcept { return count == 1 ? 0 : count + 1; }

}  // namespace

Status MatchList::reserveOverflow(size_t entries) noexcept {
    if (entries == 0) return Status::success();
    // Entry numbers are 32-bit and one higher than the index, so the total has to stay below the
    // uint32_t maximum for the last number to fit.
    if (overflow_.size() + entries >= std::numeric_limits<uint32_t>::max()) {
        return CoreError::outOfMemory;
    }
    return overflow_.reserveMore(entries);
}

MatchList::Stored MatchList::store(const SearchMatch& match) noexcept {
    Stored stored{match.chunks[0], 0, match.startX, match.endX};
    if (match.chunkCount != 1) {
        // With 5 entries present, a two-chunk match gets number 6: index 5 holds the count in its
        // serial field, indices 6 and 7 hold the chunks. Number 0 stays free to mean an inline
        // chunk.
        stored.overflowEntry = static_cast<uint32_t>(overflow_.size() + 1);
        overflow_.pushReserved(MatchChunk{nullptr, match.chunkCount, 0, 0});
        for (size_t i = 0; i < match.chunkCount; ++i) overflow_.pushReserved(match.chunks[i]);
    }
    return stored;
}

Status MatchList::reserveBack(size_t count) noexcept {
    const size_t capacity = blocks_.size() * blockMatches;
    // The free slots before head_ count as taken. With head_ at 2045, 3 matches and one block, one
    // more match needs 2049 slots, so more rounds up to 1.
    const size_t needed = head_ + size_ + count;
    if (needed <= capacity) return Status::success();
    const size_t more = (needed - capacity + blockMatches - 1) / blockMatches;
    if (Status s = blocks_.reserveMore(more); !s) return s;
    const size_t before = blocks_.size();
    for (size_t i = 0; i < more; ++i) {
        Stored* block = newBlock();
        if (block == nullptr) {
            while (blocks_.size() > before) {
                freeBlock(blocks_.back());
                blocks_.truncate(blocks_.size() - 1);
            }
            return CoreError::outOfMemory;
        }
        blocks_.pushReserved(block);
    }
    return Status::success();
}

Status MatchList::reserveFront(size_t count) noexcept {
    if (count <= head_) return Status::success();
    // head_ is also the room already free in front. With head_ at 10 and 3000 matches to place,
    // 2990 slots are short, which takes 2 blocks.
    const size_t more = (count - head_ + blockMatches - 1) / blockMatches;
    if (Status s = blocks_.reserveMore(more); !s) return s;
    // Each new block goes in front at once; a failure takes the ones already added back out.
    for (size_t added = 0; added < more; ++added) {
        Stored* block = newBlock();
        if (block == nullptr) {
            for (size_t i = 0; i < added; ++i) freeBlock(blocks_[i]);
            blocks_.dropFront(added);
            head_ -= added * blockMatches;
            return CoreError::outOfMemory;
        }
        blocks_.pushReserved(nullptr);
        std::memmove(static_cast<void*>(blocks_.data() + 1), blocks_.data(),
                     (blocks_.size() - 1) * sizeof(Stored*));
        blocks_[0] = block;
        // The matches already held now lie one block further on; moving head_ by the same amount
        // keeps slot(0) on the same match.
        head_ += blockMatches;
    }
    return Status::success();
}

Status MatchList::add(const SearchMatch& match) noexcept {
    // Both reservations come before store, which appends without checking for room, so a failure
    // in either leaves the matches as they were.
    if (Status s = reserveOverflow(overflowEntries(match.chunkCount)); !s) return s;
    if (Status s = reserveBack(1); !s) return s;
    slot(size_++) = store(match);
    return Status::success();
}

Status MatchList::prependReversed(MatchList& front) noexcept {
    if (front.empty()) return Status::success();
    size_t entries = 0;
    for (size_t i = 0; i < front.size(); ++i) entries += overflowEntries(front.at(i).chunkCount);
    if (Status s = reserveOverflow(entries); !s) return s;
    if (Status s = reserveFront(front.size()); !s) return s;
    // Nothing from here on can fail. Putting front's matches at slot 0 one after another reverses
    // them: a, b, c placed before x gives c, b, a, x.
    for (size_t i = 0; i < front.size(); ++i) {
        --head_;
        ++size_;
        slot(0) = store(front.at(i));
    }
    front.clear();
    return Status::success();
}

void MatchList::releaseUnusedBlocks() noexcept {
    if (size_ == 0) {
        release();
        return;
    }
    // Counted from the current first block, so the back has to be trimmed before blocks are
    // dropped from the front. With head_ at 100 and 2000 matches, the last one is in slot 2099 and
    // 2 blocks stay.
    const size_t usedEnd = (head_ + size_ + blockMatches - 1) / blockMatches;
    while (blocks_.size() > usedEnd) {
        freeBlock(blocks_.back());
        blocks_.truncate(blocks_.size() - 1);
    }
    const size_t unusedFront = head_ / blockMatches;
    if (unusedFront == 0) return;
    for (size_t i = 0; i < unusedFront; ++i) freeBlock(blocks_[i]);
    blocks_.dropFront(unusedFront);
    // Only whole blocks went, so the offset within the first remaining block is kept: 5000 becomes
    // 904 after 2 blocks.
    head_ -= unusedFront * blockMatches;
}

void MatchList::release() noexcept {
    for (Stored* block : blocks_) freeBlock(block);
    blocks_.clear();
    overflow_.clear();
    head_ = size_ = 0;
}

}  // namespace zaririrovi
