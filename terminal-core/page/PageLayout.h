#pragma once

#include <cstdint>

#include "page/PageCapacity.h"

namespace zaririrovi {

// Where the data regions of a page lie, relative to the start of the data (after the cells).
// Offsets inside a region are relative to the region.
struct PageLayout {
    struct Set {
        uint64_t offset = 0;
        uint64_t size = 0;
        uint64_t tableSize = 0;
        uint64_t tableOffset = 0;
        uint64_t itemsOffset = 0;
        uint64_t itemsCapacity = 0;
        // The items' reference counts (u32 by id) after the items.
        uint64_t countsOffset = 0;
        uint64_t mask = 0;
        // The palette-pair index after the items (style sets of large pages only): one u16 id
        // per palette-pair number; 0 slots when the set has none.
        uint64_t paletteIndexOffset = 0;
        uint64_t paletteIndexSlots = 0;
    };
    struct Storage {
        uint64_t offset = 0;
        uint64_t size = 0;
        uint64_t bitmapWordCount = 0;
        uint64_t bitmapOffset = 0;
        uint64_t chunksOffset = 0;
    };
    struct Map {
        uint64_t offset = 0;
        uint64_t size = 0;
        uint64_t metadataOffset = 0;
        uint64_t keysOffset = 0;
        uint64_t valuesOffset = 0;
        uint64_t capacity = 0;
    };

    uint64_t total = 0;
    Set styleSet;
    Storage graphemeStorage;
    Map graphemeMap;
    Storage stringStorage;
    Set hyperlinkSet;
    Map hyperlinkMap;

    // A set item is its value (padded to the item size) and a 32-bit reference count in the
    // counts array; a table bucket is 32 bits, and a table has twice as many buckets as the
    // capacity's power of two.
    static constexpr uint64_t styleItemSize = 16;
    static constexpr uint64_t hyperlinkItemSize = 48;
    static constexpr uint64_t setCountSize = 4;
    static constexpr uint64_t setBucketSize = 4;
    static constexpr uint64_t setBucketsPerSlot = 2;
    // A style set of at least this many slots also indexes its palette-pair styles directly.
    // 256-colour output that gives each cell its own colours fills such pages with styles nearly
    // all new to the page; the index finds or places each in one 132 KB array instead of a
    // probe into a table of up to 512 KiB that no cache keeps.
    static constexpr uint64_t paletteIndexMinSlots = 16384;

    // Pure: depends on the capacity's data fields only, not on cols and rows.
    static PageLayout of(const PageCapacity& capacity) noexcept;

    // The size of the row array and cell area, where the data regions start.
    static uint64_t rowsRegionSize(uint64_t rows) noexcept;
    static uint64_t dataOffset(uint64_t rows, uint64_t cols) noexcept;
};

}  // namespace zaririrovi
