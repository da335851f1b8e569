#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Allocator.h"

namespace zaririrovi {

// Page memory carved from large regions the system may back with huge pages, so that the first
// write to a new page costs a fault per 2 MiB rather than one per 4 KiB, and a freed block is
// taken again without a system call.
//
// Blocks are whole 4096-byte units, zero-filled and 4096-aligned. A region is 32 MiB on a 2 MiB
// boundary, advised for huge pages (only advice: where the system has them off, the arena works
// the same with ordinary pages). Blocks longer than half a region are mapped on their own.
// Regions are large because the room left at a region's end, too short for the next block,
// stays resident with its huge page: at 8 MiB that added 3.8% to each colour-dense row.
//
// A block in use may be marked reclaimable (its contents no longer needed, as for a compressed
// page or a pooled block) and later recommitted. Memory goes back to the system only by whole
// 2 MiB stretches: splitting a huge page makes every later touch of the rest of it a 4 KiB fault
// again, which costs far more here than the memory kept.
//
// Invariants:
// - a unit of a region is in use (needed or reclaimable), or free and zero, or free and dirty
//   (written, still resident); a block handed out is zeroed where it covers dirty units before
//   the caller sees it;
// - a 2 MiB stretch of a region that holds no needed unit is handed back to the system at once,
//   whole, and stays marked released until a block in it is taken or recommitted; so freed and
//   reclaimable memory stays resident only in stretches shared with needed blocks, or in the few
//   made ahead of a fill (below) until the fill pauses;
// - a region whose units are all free is unmapped, except one kept (holding no memory) for the
//   next block, so that a terminal taking and freeing one block does not map and unmap a region
//   each time.
//
// With warming on, a fill (blocks carved one after another with short gaps, as when a history
// fills) has free 2 MiB stretches made resident ahead of it by a low-priority thread, beyond the
// one the writer enters next (which it may well reach first), so the writer finds most of its
// fresh memory already faulted in rather than paying for it itself. Only a few stretches are
// kept ahead, and only while a fill goes on: an arena whose blocks are taken now and then never
// makes memory ahead, and stretches made ahead and not taken go back to the system once the
// carving has paused.
// Thread-safe: one lock around the region table, never held while a block is zeroed or memory
// is made resident; a carve that would meet the stretch being made resident waits for it.
class PageArena final : public Allocator {
public:
    static constexpr size_t hugePageSize = size_t{2} << 20;
    static constexpr size_t regionSize = size_t{32} << 20;
    static constexpr size_t unitsPerRegion = regionSize / systemPageSize;
    static constexpr size_t unitsPerHugePage = hugePageSize / systemPageSize;
    // Longer blocks get a mapping of their own (on a 2 MiB boundary when at least 2 MiB long).
    static constexpr size_t longestCarvedBlock = regionSize / 2;

    // When memory is made ahead of a fill.
    struct Warming {
        bool enabled = false;
        // Carves no further apart than this are one fill.
        std::chrono::milliseconds fillGap{50};
        // What a fill carves before memory is made ahead of it: a terminal's first pages, or a
        // few tabs opened together, stay below it.
        size_t fillBytes = size_t{4} << 20;
        // Free 2 MiB stretches kept resident ahead of a fill.
        size_t stretchesAhead = 2;
        // Stretches made ahead and still untaken go back after this long without a carve.
        std::chrono::milliseconds handBackAfter{250};
    };

    // What the arena asked of the system, since it was made.
    struct Counts {
        uint64_t mmaps = 0;
        uint64_t munmaps = 0;
        uint64_t regions = 0;         // regions mapped now
        uint64_t bytesInUse = 0;      // rounded lengths of blocks handed out and not freed
        uint64_t hugePagesFreed = 0;  // 2 MiB stretches handed back when they held nothing needed
        uint64_t fillsSeen = 0;            // fills long enough to have memory made ahead
        uint64_t stretchesWarmed = 0;      // 2 MiB stretches made resident ahead of a fill
        uint64_t stretchesWarmTaken = 0;   // of those, stretches a block was carved from
        uint64_t stretchesHandedBack = 0;  // of those, stretches given back untaken
    };

    PageArena() noexcept = default;
    explicit PageArena(const Warming& warming) noexcept : warming_(warming) {}
    ~PageArena() override;
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;

    // Null when bytes is 0, alignment is above 4096, or no memory can be had.
    void* allocate(size_t bytes, size_t alignment) noexcept override;
    void deallocate(void* memory, size_t bytes, size_t alignment) noexcept override;

    // Marks the whole units inside [memory, memory + length) of a block in use reclaimable: the
    // contents are not needed until recommit, and read back as the old bytes or zero. False
    // when the range is not this arena's (nothing done).
    bool reclaim(void* memory, size_t length) noexcept;
    // Marks the units needed again, before the block is written; nothing for other memory.
    void recommit(void* memory, size_t length) noexcept;

    Counts counts() const noexcept;
    // True when every whole unit of the range is resident (mincore); for tests and figures.
    static bool resident(const void* memory, size_t length) noexcept;

    static size_t roundToUnits(size_t bytes) noexcept {
        return (bytes + systemPageSize - 1) & ~(systemPageSize - 1);
    }

private:
    static constexpr size_t hugePagesPerRegion = regionSize / hugePageSize;

    struct Region {
        std::byte* base = nullptr;
        uint64_t used[unitsPerRegion / 64] = {};
        uint64_t reclaimable[unitsPerRegion / 64] = {};  // of the used units
        uint64_t dirty[unitsPerRegion / 64] = {};        // of the free units
        // Not resident and reading zero: never touched, or handed back and untouched since.
        bool released[hugePagesPerRegion] = {};
        // Made resident ahead of a fill, all free, nothing carved from it since.
        bool warm[hugePagesPerRegion] = {};
        size_t freeUnits = unitsPerRegion;
    };

    void* allocateOwn(size_t length) noexcept;
    void deallocateOwn(std::byte* memory, size_t length) noexcept;
    // A block of `units` from a region (mapping a new one when none has room), recorded in use;
    // the span of units that must be zeroed is returned through zeroFirst and zeroEnd.
    std::byte* carve(size_t units, size_t& zeroFirst, size_t& zeroEnd) noexcept;
    Region* mapRegion() noexcept;
    // Hands back every 2 MiB stretch meeting [first, end) of the region that holds no needed
    // unit and is not released already.
    void releaseIdleHugePages(Region& region, size_t first, size_t end) noexcept;
    // The stretches meeting [first, end) are about to be written.
    void markTouched(Region& region, size_t first, size_t end) noexcept;
    // Counts a carve of `units` ending at unit `end` of the region towards a fill and wakes the
    // warmer once the fill is long enough.
    void noteCarve(const Region& region, size_t units, size_t end) noexcept;
    // The warmer thread's loop: stretches made resident while a fill goes on, the untaken ones
    // handed back once it pauses.
    void warmAheadOfFills() noexcept;
    // The next free stretch to make resident, marked warm (the lock held); false when enough
    // are warm already or no memory can be mapped.
    bool takeStretchToWarm(std::byte*& stretch) noexcept;
    size_t warmStretches() const noexcept;
    void handBackWarmStretches() noexcept;
    // The region and unit range of the whole units inside [memory, memory + length); null when
    // not in a region or covering no whole unit.
    Region* unitsOf(const void* memory, size_t length, size_t& first, size_t& end) noexcept;
    Region* regionOf(const std::byte* memory) noexcept;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Region>> regions_;  // sorted by address
    Region* empty_ = nullptr;       // the one empty region kept mapped, if any
    Counts counts_;

    Warming warming_;
    std::chrono::steady_clock::time_point lastCarve_{};
    size_t fillBytes_ = 0;          // carved by the fill going on
    // The stretch holding the end of the last block carved.
    const Region* lastCarveRegion_ = nullptr;
    size_t lastCarveStretch_ = 0;
    bool warmWanted_ = false;       // a carve of a fill since the warmer last looked
    bool stopping_ = false;
    // The stretch the warmer is writing now, all free: no block is carved from it meanwhile.
    std::byte* populating_ = nullptr;
    std::condition_variable warmerWake_;
    std::condition_variable warmerDone_;  // populating_ changed
    std::thread warmer_;            // started at the first fill
};

// The process's page arena (the memory behind pageAllocator()), warming ahead of fills.
PageArena& processPageArena() noexcept;
// A second arena for long-lived blocks kept beside pages, such as the encoded copies of
// compressed pages: apart, so that they never keep a huge page of compressed pages resident.
PageArena& processSideArena() noexcept;

}  // namespace zaririrovi
