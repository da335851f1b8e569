#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page/PageCapacity.h"

namespace zaririrovi {

// Memory for one page: a standard block from the pool, or a larger block of its own.
struct PageBlock {
    std::byte* memory = nullptr;
    uint64_t size = 0;  // standardPageSize for a standard block, else a multiple of 4096
    bool standard = false;
    // Straight from the page allocator, never written: each system page faults on first write.
    bool untouched = false;
};

// The capacity a pool's free list grows to when it must hold `outstanding` + 1 entries, so
// that giving an item back never allocates.
constexpr size_t poolListCapacityFor(size_t outstanding) noexcept {
    return outstanding + 1 + (outstanding + 1) / 2 + 16;
}

// Standard page blocks (397,312 bytes, 4096-aligned, from the page allocator) recycled through a
// free list of at most four. A block kept in the list has been zeroed and handed back to the
// system (reclaimPageMemory: blocks of the process page arena leave with their whole 2 MiB
// stretch), except the one released last: it stays warm for the next take, since a page list
// that scrolls under a row limit frees its oldest page a little before it needs a new one, and
// memory handed back and written again costs a fault per system page. The list's array comes from the
// array allocator and always has room for every block the pool made, so giving back never
// allocates. Blocks handed out are their taker's; the pool frees only what it holds.
class PagePool final {
public:
    static constexpr size_t maxFreeBlocks = 4;

    PagePool(Allocator& arrays, Allocator& pages) noexcept : arrays_(arrays), pages_(pages) {}
    ~PagePool();

    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;

    // Fills the free list with fresh blocks up to count (at most four); OutOfMemory leaves the
    // blocks made so far in the list.
    Status preheat(size_t count) noexcept;

    // A standard block, zeroed and ready to write: a pooled one first, else a fresh one.
    Result<std::byte*> take() noexcept;
    // Puts a standard block into the free list; the caller has zeroed what it wrote and handed
    // the block back to the system. Never fails: a block beyond the list's room is freed.
    void giveBack(std::byte* block) noexcept;
    // A standard block no longer used: zeroed and kept while the list holds fewer than four,
    // otherwise freed. The block kept warm before it is handed back to the system now.
    void release(std::byte* block) noexcept;
    // giveBack for a block the caller zeroed where it wrote, kept warm (not handed back to the
    // system) for the next take: a scratch block taken and given back page after page costs
    // neither advice nor faults. The block kept warm before it is handed back now.
    void giveBackWarm(std::byte* block) noexcept;
    // Frees a standard block straight to the page allocator.
    void free(std::byte* block) noexcept;

    // Memory for a page of pageSize bytes: a standard block when it fits one, else a zeroed
    // block of its own (pageSize rounded up to 4096). OutOfMemory when none can be had.
    Result<PageBlock> allocate(uint64_t pageSize) noexcept;
    // Releases what allocate gave: a standard block as release does, an own block freed.
    void release(const PageBlock& block) noexcept;

    size_t freeCount() const noexcept { return freeCount_; }
    // Standard blocks made and not yet freed (held in the list or handed out).
    size_t allocatedCount() const noexcept { return allocated_; }

    Allocator& pageAllocator() const noexcept { return pages_; }

private:
    Result<std::byte*> makeBlock() noexcept;

    Allocator& arrays_;
    Allocator& pages_;
    std::byte** free_ = nullptr;
    size_t freeCount_ = 0;
    size_t freeCapacity_ = 0;
    size_t allocated_ = 0;
    // The block in the list that was zeroed but not handed back to the system, if any.
    std::byte* warm_ = nullptr;
};

}  // namespace zaririrovi
