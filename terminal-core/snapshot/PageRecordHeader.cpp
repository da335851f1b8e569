/*
 * Converts between a page record's fixed 20-byte header and the page capacity it describes.
 * Hyperlink cells have no field of their own: the writer folds them into the hyperlink byte count,
 * and capacity() derives them again from it.
 */
#include "snapshot/PageRecordHeader.h"

#include <algorithm>

#include "snapshot/LittleEndian.h"

namespace zaririrovi {

uint16_t PageRecordHeader::hyperlinkCellsFor(uint16_t hyperlinkBytes, uint16_t cols,
                                             uint16_t rows) noexcept {
    if (hyperlinkBytes < derivedFromSizeThreshold) {
        // Whole groups of 48 bytes give 16 cells each: 100 bytes give 32. The largest result here
        // is 21,824, so the cast loses nothing.
        return static_cast<uint16_t>(16 * (hyperlinkBytes / 48));
    }
    return static_cast<uint16_t>(
        std::min<uint64_t>(static_cast<uint64_t>(cols) * rows, 0xFFFF));
}

uint16_t PageRecordHeader::storedHyperlinkBytes(const PageCapacity& capacity) noexcept {
    // Rounds up so that the derived count covers the capacity: 100 cells need 7 groups, or 336
    // bytes, which derive 112 cells.
    const uint64_t forCells = 48 * ((static_cast<uint64_t>(capacity.hyperlink_cells) + 15) / 16);
    return static_cast<uint16_t>(
        std::min<uint64_t>(std::max<uint64_t>(capacity.hyperlink_bytes, forCells), 0xFFFF));
}

PageCapacity PageRecordHeader::capacity() const noexcept {
    PageCapacity c;
    c.grapheme_bytes = graphemeBytes;
    c.string_bytes = stringBytes;
    c.cols = cols;
    c.rows = rows;
    c.styles = styleCapacity;
    c.hyperlink_bytes = hyperlinkBytes;
    c.hyperlink_cells = hyperlinkCellsFor(hyperlinkBytes, cols, rows);
    return c;
}

PageRecordHeader::Bytes PageRecordHeader::encode() const noexcept {
    Bytes out{};
    std::byte* p = out.data();
    // This order must match the offsets in decode: six u16 fields fill bytes 0-11, the two u32
    // fields bytes 12-19.
    for (uint16_t field : {cols, rows, styleRecords, hyperlinkRecords, styleCapacity,
                           hyperlinkBytes}) {
        p = le::store(p, field);
    }
    le::store(le::store(p, graphemeBytes), stringBytes);
    return out;
}

PageRecordHeader PageRecordHeader::decode(const Bytes& bytes) noexcept {
    const std::byte* p = bytes.data();
    PageRecordHeader h;
    h.cols = le::load<uint16_t>(p);
    h.rows = le::load<uint16_t>(p + 2);
    h.styleRecords = le::load<uint16_t>(p + 4);
    h.hyperlinkRecords = le::load<uint16_t>(p + 6);
    h.styleCapacity = le::load<uint16_t>(p + 8);
    h.hyperlinkBytes = le::load<uint16_t>(p + 10);
    h.graphemeBytes = le::load<uint32_t>(p + 12);
    h.stringBytes = le::load<uint32_t>(p + 16);
    return h;
}

}  // namespace zaririrovi
