#include "snapshot/StoredRowCopy.h"

#include <algorithm>
#include <cstring>

#include "snapshot/LittleEndian.h"
#include "snapshot/StoredWordScan.h"

namespace zaririrovi {

namespace {

// Bits that send a word to the per-cell restore: a tag other than text, the bits a text cell
// does not keep (23-25 and has_hyperlink) and a stored hyperlink id.
constexpr uint64_t perCellBits =
    Cell::contentTagMask | (uint64_t{0x7} << 23) | Cell::hasHyperlinkMask | Cell::reservedMask;
// Added to a word's code point bits, it carries into bit 23 exactly when the code point is
// U+D800 or above (surrogates, the kitty placeholder and code points past U+10FFFF are among
// those).
constexpr uint64_t surrogateCarry = uint64_t{0x200000 - 0xD800} << Cell::codepointShift;
constexpr uint64_t carryBit = uint64_t{1} << 23;
// Bit 46 of word & (word >> 1): semantic content 3.
constexpr uint64_t semanticBoth = uint64_t{1} << Cell::semanticContentShift;

uint64_t wordAt(const std::byte* bytes, size_t i, size_t width) noexcept {
    return width == 4 ? le::load<uint32_t>(bytes + 4 * i) : le::load<uint64_t>(bytes + 8 * i);
}

uint16_t storedStyle(const std::byte* bytes, size_t i, size_t width) noexcept {
    return static_cast<uint16_t>(wordAt(bytes, i, width) >> Cell::styleIdShift);
}

void placeRemapped(Cell* cells, const std::byte* bytes, size_t count, size_t width,
                   const uint16_t* ids) noexcept {
    for (size_t i = 0; i < count; ++i) {
        const uint64_t w = wordAt(bytes, i, width);
        const uint16_t id = ids[static_cast<uint16_t>(w >> Cell::styleIdShift)];
        cells[i].raw = (w & ~Cell::styleIdMask) | (uint64_t{id} << Cell::styleIdShift);
    }
}

// One reference per styled cell, taken per run of cells with one stored style id (found 64
// cells at a time as a mask of run ends); whether any cell keeps a style.
bool useStyles(Page& page, const std::byte* bytes, size_t count, size_t width,
               const uint16_t* ids) noexcept {
    bool styled = false;
    for (size_t chunk = 0; chunk < count; chunk += 64) {
        const std::byte* at = bytes + width * chunk;
        const size_t n = std::min<size_t>(64, count - chunk);
        uint64_t ends = simd::storedStyleRunEnds(at, n, width);
        for (size_t start = 0; ends != 0; ends &= ends - 1) {
            const auto end = static_cast<size_t>(__builtin_ctzll(ends)) + 1;
            if (const uint16_t id = ids[storedStyle(at, start, width)]; id != 0) {
                page.useStyle(id, static_cast<uint32_t>(end - start));
                styled = true;
            }
            start = end;
        }
    }
    return styled;
}

}  // namespace

StoredRowContent copyStoredRow(Page& page, Row& row, Cell* cells, const std::byte* bytes,
                               size_t count, size_t width, const StyleRemapView& styles) noexcept {
    const simd::StoredWordSummary words =
        simd::summariseStoredWords(bytes, count, width, surrogateCarry);
    if ((words.any & perCellBits) != 0 || (words.carries & carryBit) != 0 ||
        (words.adjacentBits & semanticBoth) != 0) {
        return {};
    }
    auto* raw = reinterpret_cast<uint64_t*>(cells);
    const uint64_t highest = words.highestStyleId;
    if (highest == 0 || (styles.ids != nullptr && highest < styles.identityBelow)) {
        if (width == 8) {
            std::memcpy(static_cast<void*>(cells), bytes, count * 8);
        } else {
            simd::widenStoredWords(bytes, count, width, ~uint64_t{0}, raw);
        }
    } else if (styles.ids == nullptr) {
        simd::widenStoredWords(bytes, count, width, ~Cell::styleIdMask, raw);
    } else {
        placeRemapped(cells, bytes, count, width, styles.ids);
    }
    if (highest != 0 && styles.ids != nullptr &&
        useStyles(page, bytes, count, width, styles.ids)) {
        row.set_has_styles(true);
    }
    return StoredRowContent::of(words.any);
}

}  // namespace zaririrovi
