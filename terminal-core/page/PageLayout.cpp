/*
 * Computes where each data region of a page starts and how large it is, by arithmetic alone. Small
 * helpers size one set, storage or map with offsets relative to itself; PageLayout::of then places
 * the regions one after another, each start derived from the end of the one before, so a region's
 * size must be final before the next is placed.
 */
#include "page/PageLayout.h"

#include <bit>

#include "page/Style.h"

namespace zaririrovi {

namespace {

// Works for any non-zero multiple, not just powers of two; 0 stays 0 and 130 to a multiple of 128
// gives 256.
constexpr uint64_t roundUp(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

constexpr uint64_t ceilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

constexpr uint64_t nextPow2(uint64_t value) { return value <= 1 ? 1 : std::bit_ceil(value); }

// A set of `slots` (a power of two): 13/16 of them are usable for items, and its table has two
// buckets per slot, so that even a full set keeps its probe paths and insert shifts short.
PageLayout::Set set(uint64_t slots, uint64_t itemSize, uint64_t itemsAlignment,
                    uint64_t paletteIndexSlots = 0) {
    PageLayout::Set s;
    s.tableSize = PageLayout::setBucketsPerSlot * slots;
    // For 16 slots of 16-byte items: 32 buckets, 13 items, mask 31, items at 128, counts at 336,
    // size 388. The mask works because tableSize is a power of two.
    s.itemsCapacity = slots * 13 / 16;
    s.mask = s.tableSize - 1;
    s.itemsOffset = roundUp(PageLayout::setBucketSize * s.tableSize, itemsAlignment);
    s.countsOffset = s.itemsOffset + s.itemsCapacity * itemSize;
    s.size = s.countsOffset + s.itemsCapacity * PageLayout::setCountSize;
    if (paletteIndexSlots != 0) {
        s.paletteIndexOffset = roundUp(s.size, 16);
        s.paletteIndexSlots = paletteIndexSlots;
        s.size = s.paletteIndexOffset + paletteIndexSlots * sizeof(uint16_t);
    }
    return s;
}

PageLayout::Storage storage(uint64_t bytes, uint64_t chunkSize) {
    // Chunks are rounded up to 64 so the bitmap is made of full 64-bit words. 100 bytes in 16-byte
    // chunks need 7 but get 64: chunks start at 8 and the size is 1032. Zero bytes give an empty
    // storage.
    uint64_t chunks = roundUp(ceilDiv(bytes, chunkSize), 64);
    PageLayout::Storage s;
    s.bitmapWordCount = chunks / 64;
    s.bitmapOffset = 0;
    s.chunksOffset = chunks / 8;
    s.size = chunks * chunkSize + chunks / 8;
    return s;
}

PageLayout::Map map(uint64_t capacity, bool alignValues, uint64_t valueSize) {
    PageLayout::Map m;
    m.capacity = capacity;
    m.metadataOffset = 4;
    // Skips 4 bytes and one metadata byte per slot, then rounds up to 4 for the 32-bit keys.
    // Capacity 8 puts keys at 12 and aligned values at 48. Even capacity 0 leaves a map of a few
    // bytes.
    m.keysOffset = (capacity + 7) / 4 * 4;
    m.valuesOffset = m.keysOffset + 4 * capacity;
    if (alignValues) {
        m.valuesOffset = roundUp(m.valuesOffset, 8);
    }
    m.size = m.valuesOffset + valueSize * capacity;
    return m;
}

}  // namespace

PageLayout PageLayout::of(const PageCapacity& capacity) noexcept {
    PageLayout layout;

    if (capacity.styles != 0) {
        const uint64_t slots = nextPow2(capacity.styles);
        layout.styleSet = set(slots, styleItemSize, 16,
                              slots >= paletteIndexMinSlots ? Style::palettePairCount : 0);
    }

    layout.graphemeStorage = storage(capacity.grapheme_bytes, 16);
    layout.graphemeStorage.offset = roundUp(layout.styleSet.size, 8);

    uint64_t graphemeMapCapacity =
        capacity.grapheme_bytes == 0 ? 0 : nextPow2(ceilDiv(capacity.grapheme_bytes, 16));
    layout.graphemeMap = map(graphemeMapCapacity, true, 16);
    // No rounding is needed: the storage's offset and size are both multiples of 8, which the
    // map's aligned values depend on.
    layout.graphemeMap.offset = layout.graphemeStorage.offset + layout.graphemeStorage.size;

    layout.stringStorage = storage(capacity.string_bytes, 32);
    layout.stringStorage.offset = roundUp(layout.graphemeMap.offset + layout.graphemeMap.size, 8);

    if (capacity.hyperlink_bytes >= hyperlinkItemSize) {
        layout.hyperlinkSet =
            set(nextPow2(capacity.hyperlink_bytes / hyperlinkItemSize), hyperlinkItemSize, 8);
    }
    // Set even when the set is empty, because the hyperlink map's place is derived from it.
    layout.hyperlinkSet.offset =
        roundUp(layout.stringStorage.offset + layout.stringStorage.size, 8);

    // Sized for at most 80% load: 100 cells need 125 slots, rounded up to 128. The cast makes the
    // multiplication 64-bit.
    uint64_t hyperlinkMapCapacity =
        capacity.hyperlink_cells == 0
            ? 0
            : nextPow2(ceilDiv(static_cast<uint64_t>(capacity.hyperlink_cells) * 100, 80));
    layout.hyperlinkMap = map(hyperlinkMapCapacity, false, 2);
    layout.hyperlinkMap.size = roundUp(layout.hyperlinkMap.size, 4);
    layout.hyperlinkMap.offset = roundUp(layout.hyperlinkSet.offset + layout.hyperlinkSet.size, 4);

    layout.total = layout.hyperlinkMap.offset + layout.hyperlinkMap.size;
    return layout;
}

uint64_t PageLayout::rowsRegionSize(uint64_t rows) noexcept { return roundUp(rows * 8, 128); }

// For 24 rows of 80 columns, the rows take 192 bytes rounded to 256, the cells 15360, and the data
// starts at 15616.
uint64_t PageLayout::dataOffset(uint64_t rows, uint64_t cols) noexcept {
    return roundUp(rowsRegionSize(rows) + rows * cols * 8, 16);
}

}  // namespace zaririrovi
