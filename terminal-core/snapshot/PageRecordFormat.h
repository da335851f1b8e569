#pragma once

#include <cstddef>
#include <cstdint>

#include "page/Cell.h"
#include "page/Row.h"

namespace zaririrovi {

// The row and cell encodings inside a page record.
//
// Row record: u8 flags, u16 stored cell count n, then n cells. Flags: bit 0 wrap, bit 1 wrap
// continuation, bits 2-3 semantic prompt, bits 4-5 the cell encoding, bits 6-7 zero. Cells
// after the last non-empty one are not stored.
//
// Cell encodings, the first that holds every stored cell of the row:
//   byte  1 byte,  bits 2-9 of the cell (a code point below 256, nothing else);
//   u16   2 bytes, bits 2-17 (a code point below 65,536, nothing else);
//   u32   4 bytes, bits 0-31 of the cell word;
//   u64   8 bytes, the stored cell word: the cell's bits 0-47 with bit 45 set when bits 48-63
//         hold the cell's hyperlink id (an id of this record's hyperlink records).
enum class CellEncoding : uint8_t { byte = 0, u16 = 1, u32 = 2, u64 = 3 };

struct PageRecordFormat {
    static constexpr uint8_t wrapFlag = 1 << 0;
    static constexpr uint8_t wrapContinuationFlag = 1 << 1;
    static constexpr unsigned promptShift = 2;
    static constexpr unsigned encodingShift = 4;
    static constexpr size_t rowHeaderSize = 3;
    static constexpr size_t styleRecordSize = 18;
    static constexpr size_t graphemeRecordHeaderSize = 6;
    static constexpr unsigned storedHyperlinkShift = 48;
    // The fewest bytes a hyperlink record can take: id, kind, a u32 and a u32 URI length.
    static constexpr size_t minimumHyperlinkRecordSize = 11;
    // A grapheme record's count is a u16.
    static constexpr uint64_t maxGraphemeCodepoints = 0xFFFF;

    static constexpr size_t bytesPerCell(CellEncoding encoding) noexcept {
        return size_t{1} << static_cast<unsigned>(encoding);
    }

    static constexpr uint8_t rowFlags(Row row, CellEncoding encoding) noexcept {
        return static_cast<uint8_t>(((row.raw >> 32) & 0x3) |
                                    (static_cast<uint8_t>(row.prompt_kind()) << promptShift) |
                                    (static_cast<uint8_t>(encoding) << encodingShift));
    }
    static constexpr CellEncoding encodingOf(uint8_t flags) noexcept {
        return static_cast<CellEncoding>((flags >> encodingShift) & 0x3);
    }
    // The encoding that holds cells whose words OR to `any`.
    static constexpr CellEncoding encodingFor(uint64_t any) noexcept {
        if ((any & ~0x3FCull) == 0) return CellEncoding::byte;
        if ((any & ~0x3FFFCull) == 0) return CellEncoding::u16;
        if ((any >> 32) == 0) return CellEncoding::u32;
        return CellEncoding::u64;
    }
};

}  // namespace zaririrovi
