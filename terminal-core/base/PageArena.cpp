/*
 * Hands out zero-filled blocks of whole 4096-byte units, either carved from 32 MiB regions or,
 * above half a region, mapped on their own. The rounded length alone picks the route, so a block
 * must come back with the size it was requested with. Per region, bitmaps and per-stretch flags
 * record which units are taken, reclaimable or still holding old bytes. Freeing and reclaiming
 * update these first and then try to return idle 2 MiB stretches; taking and recommitting clear
 * the released flags before anything is written. One lock guards the region table and the
 * counters.
 */
#include "base/PageArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace zaririrovi {

namespace {

// --- unit bitmaps: one bit per 4096-byte unit of a region

// The first index in [from, limit) whose bit is `value`, or limit.
size_t nextWith(const uint64_t* bits, size_t from, size_t limit, bool value) noexcept {
    // Works a word at a time: bits below `from` are masked off in the first word, and later words
    // start at bit 0. From 70, word 1 is read with its low 6 bits cleared. The min is needed
    // because a match in the last word may lie past `limit`.
    while (from < limit) {
        const size_t word = from / 64;
        uint64_t candidates = value ? bits[word] : ~bits[word];
        candidates &= ~uint64_t{0} << (from % 64);
        if (candidates != 0) {
            return std::min(limit, word * 64 + static_cast<size_t>(std::countr_zero(candidates)));
        }
        from = (word + 1) * 64;
    }
    return limit;
}

// Splits the range at word borders: 60 to 70 sets bits 60-63 of word 0, then bits 0-5 of word 1. A
// full word gets its own mask, since shifting a 64-bit value by 64 is undefined.
void setRange(uint64_t* bits, size_t first, size_t end, bool value) noexcept {
    while (first < end) {
        const size_t word = first / 64;
        const size_t stop = std::min(end, (word + 1) * 64);
        const size_t width = stop - first;
        const uint64_t mask =
            (width == 64 ? ~uint64_t{0} : ((uint64_t{1} << width) - 1)) << (first % 64);
        bits[word] = value ? bits[word] | mask : bits[word] & ~mask;
        first = stop;
    }
}

// The first run of `units` clear bits in [0, limit), as its start; limit when there is none.
size_t findClearRun(const uint64_t* bits, size_t units, size_t limit) noexcept {
    // First fit. When a set bit interrupts the run, the search resumes at the next clear bit after
    // it, as no run covering that bit can work. With bits 0, 1 and 4 set and 3 units wanted, start
    // 2 is stopped at 4 and the next try is 5.
    size_t start = nextWith(bits, 0, limit, false);
    while (start + units <= limit) {
        const size_t end = nextWith(bits, start, start + units, true);
        if (end == start + units) {
            return start;
        }
        start = nextWith(bits, end, limit, false);
    }
    return limit;
}

// --- mappings

// A fresh anonymous mapping of `length` bytes starting on a 2 MiB boundary, advised against huge
// pages; the over-mapped head and tail are unmapped. Counts the system calls made.
std::byte* mapAligned(size_t length, uint64_t& mmaps, uint64_t& munmaps) noexcept {
    constexpr size_t align = PageArena::stretchSize;
    // One extra alignment guarantees that an aligned start with `length` bytes after it exists
    // somewhere inside. If the system returns an address 1 MiB past a boundary, 1 MiB is cut from
    // the head and 1 MiB from the tail; an aligned address loses the full 2 MiB from the tail.
    void* raw = mmap(nullptr, length + align, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    mmaps += 1;
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + align - 1) & ~uintptr_t{align - 1};
    if (aligned > start) {
        munmap(raw, aligned - start);
        munmaps += 1;
    }
    const uintptr_t tail = aligned + length;
    const uintptr_t mappedEnd = start + length + align;
    if (mappedEnd > tail) {
        munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
        munmaps += 1;
    }
    auto* memory = reinterpret_cast<std::byte*>(aligned);
    // Ordinary pages, even where the system would back the mapping with huge pages unasked: a
    // fresh huge page costs the kernel 2 MiB of clearing at its first touch, and on a virtual
    // machine whose host takes free memory back it costs the host's faults as well (tenfold
    // from one fill to the next), while 4 KiB pages mostly come from memory still backed.
    // Advice only: a system that refuses it works the same.
    (void)madvise(memory, length, MADV_NOHUGEPAGE);
    return memory;
}

}  // namespace

// Only regions are unmapped here. Blocks with their own mapping are not in `regions_` and go away
// only through deallocate.
PageArena::~PageArena() {
    for (const auto& region : regions_) {
        munmap(region->base, regionSize);
    }
}

void* PageArena::allocate(size_t bytes, size_t alignment) noexcept {
    // The upper limit on `bytes` keeps the rounding from wrapping to a small length. Units start
    // on 4096-byte borders, so smaller alignments are met without further work.
    if (bytes == 0 || alignment > systemPageSize || bytes > SIZE_MAX - stretchSize) {
        return nullptr;
    }
    const size_t length = roundToUnits(bytes);
    if (length > longestCarvedBlock) {
        return allocateOwn(length);
    }
    size_t zeroFirst = 0;
    size_t zeroEnd = 0;
    std::byte* block = carve(length / systemPageSize, zeroFirst, zeroEnd);
    // Runs after carve has dropped the lock. The units are already marked used, so no other thread
    // can be given them while they are cleared.
    if (block != nullptr && zeroEnd > zeroFirst) {
        // Units freed earlier and still resident: cheaper to clear than to fault in afresh.
        std::memset(block + zeroFirst * systemPageSize, 0, (zeroEnd - zeroFirst) * systemPageSize);
    }
    return block;
}

void PageArena::deallocate(void* memory, size_t bytes, size_t) noexcept {
    if (memory == nullptr || bytes == 0) {
        return;
    }
    auto* block = static_cast<std::byte*>(memory);
    const size_t length = roundToUnits(bytes);
    if (length > longestCarvedBlock) {
        deallocateOwn(block, length);
        return;
    }
    // The unmapping is put off until the lock is released. By then the region is out of the table,
    // so no other call can reach it.
    std::byte* unmap = nullptr;
    {
        std::lock_guard guard(lock_);
        Region* region = regionOf(block);
        if (region == nullptr) {
            return;  // not ours: nothing sound can be done with it
        }
        const size_t first = static_cast<size_t>(block - region->base) / systemPageSize;
        const size_t end = first + length / systemPageSize;
        setRange(region->used, first, end, false);
        setRange(region->reclaimable, first, end, false);
        // The released flag belongs to a stretch, so the range is handled stretch by stretch:
        // units 500 to 1030 go as 500-512, 512-1024 and 1024-1030.
        for (size_t unit = first; unit < end;) {
            // Units of a stretch released and untouched since are zero already.
            const size_t stretch = unit / unitsPerStretch;
            const size_t stop = std::min(end, (stretch + 1) * unitsPerStretch);
            if (!region->released[stretch]) {
                setRange(region->dirty, unit, stop, true);
            }
            unit = stop;
        }
        region->freeUnits += end - first;
        counts_.bytesInUse -= length;
        // Must follow the bitmap updates, because the idle test reads them. It also clears the
        // dirty bits just set for each stretch that it manages to hand back.
        releaseIdleStretches(*region, first, end);
        if (region->freeUnits == unitsPerRegion) {
            if (empty_ == nullptr || empty_ == region) {
                empty_ = region;
            } else {
                unmap = region->base;
                regions_.erase(std::find_if(regions_.begin(), regions_.end(),
                                            [region](const auto& r) { return r.get() == region; }));
                counts_.regions -= 1;
                counts_.munmaps += 1;
            }
        }
    }
    if (unmap != nullptr) {
        munmap(unmap, regionSize);
    }
}

bool PageArena::reclaim(void* memory, size_t length) noexcept {
    std::lock_guard guard(lock_);
    size_t first = 0;
    size_t end = 0;
    Region* region = unitsOf(memory, length, first, end);
    if (region == nullptr) {
        return false;
    }
    setRange(region->reclaimable, first, end, true);
    releaseIdleStretches(*region, first, end);
    return true;
}

// Clearing the released flag matters as much as the reclaimable bit: if it stayed set, deallocate
// would take the written units for zero ones and a later block could show old bytes. Nothing is
// cleared here.
void PageArena::recommit(void* memory, size_t length) noexcept {
    std::lock_guard guard(lock_);
    size_t first = 0;
    size_t end = 0;
    Region* region = unitsOf(memory, length, first, end);
    if (region != nullptr) {
        setRange(region->reclaimable, first, end, false);
        markTouched(*region, first, end);
    }
}

// A range without a whole page counts as resident; a failed mincore counts as not resident. The
// low bit of each mincore byte tells whether that page is in memory.
bool PageArena::resident(const void* memory, size_t length) noexcept {
    const SystemPageSpan whole = wholeSystemPages(memory, length);
    if (whole.length == 0) {
        return true;
    }
    std::vector<unsigned char> pages(whole.length / systemPageSize);
    if (mincore(whole.start, whole.length, pages.data()) != 0) {
        return false;
    }
    return std::all_of(pages.begin(), pages.end(), [](unsigned char page) { return page & 1; });
}

PageArena::Counts PageArena::counts() const noexcept {
    std::lock_guard guard(lock_);
    return counts_;
}

void* PageArena::allocateOwn(size_t length) noexcept {
    // The lock is held across the mapping because mapAligned updates the counters directly.
    std::lock_guard guard(lock_);
    std::byte* memory = mapAligned(length, counts_.mmaps, counts_.munmaps);
    if (memory != nullptr) {
        counts_.bytesInUse += length;
    }
    return memory;
}

void PageArena::deallocateOwn(std::byte* memory, size_t length) noexcept {
    munmap(memory, length);
    std::lock_guard guard(lock_);
    counts_.munmaps += 1;
    counts_.bytesInUse -= length;
}

std::byte* PageArena::carve(size_t units, size_t& zeroFirst, size_t& zeroEnd) noexcept {
    std::lock_guard guard(lock_);
    Region* found = nullptr;
    size_t start = 0;
    for (const auto& region : regions_) {
        // Enough free units is necessary but not sufficient, as they may be scattered; the count
        // just spares a bitmap scan.
        if (region->freeUnits >= units) {
            start = findClearRun(region->used, units, unitsPerRegion);
            if (start < unitsPerRegion) {
                found = region.get();
                break;
            }
        }
    }
    if (found == nullptr) {
        found = mapRegion();
        if (found == nullptr) {
            return nullptr;
        }
        start = 0;
    }
    const size_t end = start + units;
    setRange(found->used, start, end, true);
    markTouched(*found, start, end);
    found->freeUnits -= units;
    counts_.bytesInUse += units * systemPageSize;
    if (found == empty_) {
        empty_ = nullptr;
    }
    // The dirty units of the block, as one span relative to its start.
    zeroFirst = zeroEnd = 0;
    // Separate dirty runs are merged into one span. In a 10-unit block with units 2, 3 and 7
    // dirty, the span is 2 to 8, so the clean units 4-6 are cleared again, harmlessly. With no
    // dirty unit both ends stay 0 and nothing is cleared.
    size_t at = nextWith(found->dirty, start, end, true);
    if (at < end) {
        zeroFirst = at - start;
        while (at < end) {
            const size_t clean = nextWith(found->dirty, at, end, false);
            zeroEnd = clean - start;
            at = nextWith(found->dirty, clean, end, true);
        }
        setRange(found->dirty, start, end, false);
    }
    return found->base + start * systemPageSize;
}

// Called with the lock held. The table stays sorted by base, which regionOf's binary search relies
// on. Regions are held by pointer, so growing the table leaves `empty_` and other Region pointers
// valid.
PageArena::Region* PageArena::mapRegion() noexcept {
    std::unique_ptr<Region> region(new (std::nothrow) Region());
    if (region == nullptr) {
        return nullptr;
    }
    region->base = mapAligned(regionSize, counts_.mmaps, counts_.munmaps);
    if (region->base == nullptr) {
        return nullptr;
    }
    const auto at = std::lower_bound(
        regions_.begin(), regions_.end(), region->base,
        [](const std::unique_ptr<Region>& r, const std::byte* base) { return r->base < base; });
    Region* placed = region.get();
    try {
        regions_.insert(at, std::move(region));
    } catch (const std::bad_alloc&) {
        munmap(placed->base, regionSize);
        counts_.munmaps += 1;
        return nullptr;
    }
    counts_.regions += 1;
    return placed;
}

void PageArena::releaseIdleStretches(Region& region, size_t first, size_t end) noexcept {
    for (size_t stretch = first / unitsPerStretch; stretch * unitsPerStretch < end; ++stretch) {
        if (region.released[stretch]) {
            continue;
        }
        const size_t from = stretch * unitsPerStretch;
        bool needed = false;
        // A stretch is 512 units, exactly 8 bitmap words, so whole words can be tested: stretch 1
        // is words 8 to 15. One used unit that is not reclaimable keeps the stretch.
        for (size_t word = from / 64; word < (from + unitsPerStretch) / 64; ++word) {
            needed = needed || (region.used[word] & ~region.reclaimable[word]) != 0;
        }
        if (needed) {
            continue;
        }
        // A refusal leaves the stretch as it was (free units stay dirty, cleared when taken
        // again).
        if (madvise(region.base + from * systemPageSize, stretchSize, MADV_DONTNEED) == 0) {
            // Private anonymous pages read as zero after MADV_DONTNEED, so no unit of the stretch
            // is dirty any more. Reclaimable blocks in it lose their old contents here.
            setRange(region.dirty, from, from + unitsPerStretch, false);
            region.released[stretch] = true;
            counts_.stretchesFreed += 1;
        }
    }
}

void PageArena::markTouched(Region& region, size_t first, size_t end) noexcept {
    for (size_t stretch = first / unitsPerStretch; stretch * unitsPerStretch < end; ++stretch) {
        region.released[stretch] = false;
    }
}

PageArena::Region* PageArena::unitsOf(const void* memory, size_t length, size_t& first,
                                      size_t& end) noexcept {
    Region* region = regionOf(static_cast<const std::byte*>(memory));
    if (region == nullptr) {
        return nullptr;
    }
    const auto offset = static_cast<size_t>(static_cast<const std::byte*>(memory) - region->base);
    // Rounds inward, so that a page only partly covered is left alone: offset 100 with length
    // 10000 gives just unit 1. A range reaching past the region is cut at its end.
    first = (offset + systemPageSize - 1) / systemPageSize;
    end = std::min(unitsPerRegion, (offset + length) / systemPageSize);
    return end > first ? region : nullptr;
}

// Finds the first region based above the address; only the one before it can contain the address.
// The caller must hold the lock.
PageArena::Region* PageArena::regionOf(const std::byte* memory) noexcept {
    const auto after = std::upper_bound(
        regions_.begin(), regions_.end(), memory,
        [](const std::byte* at, const std::unique_ptr<Region>& r) { return at < r->base; });
    if (after == regions_.begin()) {
        return nullptr;
    }
    Region* region = std::prev(after)->get();
    return memory < region->base + regionSize ? region : nullptr;
}

namespace {

// Never destroyed: page lists in other static objects may free their memory at exit.
PageArena& lastingArena(std::byte* storage) noexcept { return *new (storage) PageArena(); }

}  // namespace

// The arena is built in static storage on the first call, and its destructor never runs, so its
// regions stay mapped until the process ends.
PageArena& processPageArena() noexcept {
    alignas(PageArena) static std::byte storage[sizeof(PageArena)];
    static PageArena& arena = lastingArena(storage);
    return arena;
}

// Has its own lock, regions and counters, so a block must be returned to the arena it was taken
// from.
PageArena& processSideArena() noexcept {
    alignas(PageArena) static std::byte storage[sizeof(PageArena)];
    static PageArena& arena = lastingArena(storage);
    return arena;
}

}  // namespace zaririrovi
