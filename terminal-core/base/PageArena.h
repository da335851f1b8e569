#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Allocator.h"

namespace zaririrovi {

// Page memory carved from large regions, so that a freed block is taken again without a
// system call and, while its neighbours are in use, without faulting its memory in afresh.
//
// Blocks are whole 4096-byte units, zero-filled and 4096-aligned. A region is 32 MiB on a 2 MiB
// boundary, in ordinary 4 KiB pages (advised against huge pages: on a virtual machine that hands
// free memory back to its host, the first touch of a fresh huge page cost 4-7 times what its
// 512 small pages did, and varied tenfold from one fill to the next). Blocks longer than half a
// region are mapped on their own.
//
// A block in use may be marked reclaimable (its contents no longer needed, as for a compressed
// page or a pooled block) and later recommitted. Memory goes back to the system only by whole
// 2 MiB stretches: a freed block beside needed ones is likely taken again soon (the history's
// pages are recycled), and clearing resident memory costs less than faulting it in again.
//
// Invariants:
// - a unit of a region is in use (needed or reclaimable), or free and zero, or free and dirty
//   (written, still resident); a block handed out is zeroed where it covers dirty units before
//   the caller sees it;
// - a 2 MiB stretch of a region that holds no needed unit is handed back to the system at once,
//   whole, and stays marked released until a block in it is taken or recommitted; so freed and
//   reclaimable memory stays resident only in stretches shared with needed blocks;
// - a region whose units are all free is unmapped, except one kept (holding no memory) for the
//   next block, so that a terminal taking and freeing one block does not map and unmap a region
//   each time.
// Thread-safe: one lock around the region table, never held while a block is zeroed.
class PageArena final : public Allocator {
public:
    static constexpr size_t stretchSize = size_t{2} << 20;
    static constexpr size_t regionSize = size_t{32} << 20;
    static constexpr size_t unitsPerRegion = regionSize / systemPageSize;
    static constexpr size_t unitsPerStretch = stretchSize / systemPageSize;
    // Longer blocks get a mapping of their own (on a 2 MiB boundary when at least 2 MiB long).
    static constexpr size_t longestCarvedBlock = regionSize / 2;

    // What the arena asked of the system, since it was made.
    struct Counts {
        uint64_t mmaps = 0;
        uint64_t munmaps = 0;
        uint64_t regions = 0;         // regions mapped now
        uint64_t bytesInUse = 0;      // rounded lengths of blocks handed out and not freed
        uint64_t stretchesFreed = 0;  // 2 MiB stretches handed back when they held nothing needed
    };

    PageArena() noexcept = default;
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
    static constexpr size_t stretchesPerRegion = regionSize / stretchSize;

    struct Region {
        std::byte* base = nullptr;
        uint64_t used[unitsPerRegion / 64] = {};
        uint64_t reclaimable[unitsPerRegion / 64] = {};  // of the used units
        uint64_t dirty[unitsPerRegion / 64] = {};        // of the free units
        bool released[stretchesPerRegion] = {};  // handed back and untouched since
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
    void releaseIdleStretches(Region& region, size_t first, size_t end) noexcept;
    // The stretches meeting [first, end) are about to be written.
    static void markTouched(Region& region, size_t first, size_t end) noexcept;
    // The region and unit range of the whole units inside [memory, memory + length); null when
    // not in a region or covering no whole unit.
    Region* unitsOf(const void* memory, size_t length, size_t& first, size_t& end) noexcept;
    Region* regionOf(const std::byte* memory) noexcept;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Region>> regions_;  // sorted by address
    Region* empty_ = nullptr;       // the one empty region kept mapped, if any
    Counts counts_;
};

// The process's page arena (the memory behind pageAllocator()).
PageArena& processPageArena() noexcept;
// A second arena for long-lived blocks kept beside pages, such as the encoded copies of
// compressed pages: apart, so that they never keep a stretch of compressed pages resident.
PageArena& processSideArena() noexcept;

}  // namespace zaririrovi
