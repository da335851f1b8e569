#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "page/PageCapacity.h"

namespace zaririrovi {

// The first 20 bytes of a page record's payload, little-endian: cols u16, rows u16, style
// record count u16, hyperlink record count u16, style capacity u16, hyperlink capacity u16
// (bytes), grapheme capacity u32 (bytes), string capacity u32 (bytes).
//
// Five of the page capacity's seven fields are stored; cols and rows are the page's, and the
// hyperlink-cell capacity is derived from the stored hyperlink bytes H: 16 × floor(H / 48)
// below 0xFFF0, else cols × rows capped at 65,535. A writer stores an H whose derived cell
// capacity is never below the page's.
struct PageRecordHeader {
    static constexpr size_t size = 20;
    using Bytes = std::array<std::byte, size>;
    static constexpr uint16_t derivedFromSizeThreshold = 0xFFF0;

    uint16_t cols = 0;
    uint16_t rows = 0;
    uint16_t styleRecords = 0;
    uint16_t hyperlinkRecords = 0;
    uint16_t styleCapacity = 0;
    uint16_t hyperlinkBytes = 0;
    uint32_t graphemeBytes = 0;
    uint32_t stringBytes = 0;

    static uint16_t hyperlinkCellsFor(uint16_t hyperlinkBytes, uint16_t cols,
                                      uint16_t rows) noexcept;
    // The H a writer stores for a capacity: max(hyperlink bytes, 48 × ceil(cells / 16)),
    // capped at 65,535.
    static uint16_t storedHyperlinkBytes(const PageCapacity& capacity) noexcept;

    // The capacity of the page the record describes.
    PageCapacity capacity() const noexcept;

    Bytes encode() const noexcept;
    static PageRecordHeader decode(const Bytes& bytes) noexcept;

    friend bool operator==(const PageRecordHeader&, const PageRecordHeader&) = default;
};

}  // namespace zaririrovi
