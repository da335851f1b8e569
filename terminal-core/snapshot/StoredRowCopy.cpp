#include "snapshot/StoredRowCopy.h"

#include <algorithm>
#include <cstring>

#include "snapshot/LittleEndian.h"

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
constexpr uint64_t promptBit = uint64_t{2} << Cell::semanticContentShift;

template <size_t Width>
uint64_t wordAt(const std::byte* bytes, size_t i) noexcept {
    if constexpr (Width == 4) {
        return le::load<uint32_t>(bytes + 4 * i);
    } else {
        return le::load<uint64_t>(bytes + 8 * i);
    }
}

struct WordSummary {
    uint64_t any = 0;
    uint64_t highestStyle = 0;
};

// The OR of the words and their highest style bits, or nothing when a word needs the per-cell
// restore.
template <size_t Width>
std::optional<WordSummary> scan(const std::byte* bytes, size_t count) noexcept {
    uint64_t any = 0;
    uint64_t carries = 0;
    uint64_t both = 0;
    uint64_t highest = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t w = wordAt<Width>(bytes, i);
        any |= w;
        carries |= (w & Cell::codepointMask) + surrogateCarry;
        both |= w & (w >> 1);
        highest = std::max(highest, w & Cell::styleIdMask);
    }
    if ((any & perCellBits) != 0 || (carries & carryBit) != 0 || (both & semanticBoth) != 0) {
        return std::nullopt;
    }
    return WordSummary{any, highest};
}

template <size_t Width>
void placeWords(Cell* cells, const std::byte* bytes, size_t count, uint64_t keep) noexcept {
    if (Width == 8 && keep == ~uint64_t{0}) {
        std::memcpy(static_cast<void*>(cells), bytes, count * 8);
        return;
    }
    for (size_t i = 0; i < count; ++i) cells[i].raw = wordAt<Width>(bytes, i) & keep;
}

template <size_t Width>
void placeRemapped(Cell* cells, const std::byte* bytes, size_t count,
                   const uint16_t* ids) noexcept {
    for (size_t i = 0; i < count; ++i) {
        const uint64_t w = wordAt<Width>(bytes, i);
        const uint16_t id = ids[static_cast<uint16_t>(w >> Cell::styleIdShift)];
        cells[i].raw = (w & ~Cell::styleIdMask) | (uint64_t{id} << Cell::styleIdShift);
    }
}

template <size_t Width>
uint16_t storedStyle(const std::byte* bytes, size_t i) noexcept {
    return static_cast<uint16_t>(wordAt<Width>(bytes, i) >> Cell::styleIdShift);
}

// One reference per styled cell, taken per run of cells with one stored style id (found 64
// cells at a time as a mask of run ends); whether any cell keeps a style.
template <size_t Width>
bool useStyles(Page& page, const std::byte* bytes, size_t count, const uint16_t* ids) noexcept {
    bool styled = false;
    for (size_t chunk = 0; chunk < count; chunk += 64) {
        const std::byte* at = bytes + Width * chunk;
        const size_t n = std::min<size_t>(64, count - chunk);
        uint64_t ends = uint64_t{1} << (n - 1);
        uint16_t previous = storedStyle<Width>(at, 0);
        for (size_t i = 1; i < n; ++i) {
            const uint16_t style = storedStyle<Width>(at, i);
            ends |= uint64_t{style != previous} << (i - 1);
            previous = style;
        }
        for (size_t start = 0; ends != 0; ends &= ends - 1) {
            const auto end = static_cast<size_t>(__builtin_ctzll(ends)) + 1;
            if (const uint16_t id = ids[storedStyle<Width>(at, start)]; id != 0) {
                page.useStyle(id, static_cast<uint32_t>(end - start));
                styled = true;
            }
            start = end;
        }
    }
    return styled;
}

template <size_t Width>
std::optional<StoredRowContent> copy(Page& page, Row& row, Cell* cells, const std::byte* bytes,
                                     size_t count, const StyleRemapView& styles) noexcept {
    const std::optional<WordSummary> words = scan<Width>(bytes, count);
    if (!words) return std::nullopt;
    const uint64_t highest = words->highestStyle >> Cell::styleIdShift;
    if (highest == 0) {
        placeWords<Width>(cells, bytes, count, ~uint64_t{0});
    } else if (styles.ids == nullptr) {
        placeWords<Width>(cells, bytes, count, ~Cell::styleIdMask);
    } else {
        if (highest < styles.identityBelow) {
            placeWords<Width>(cells, bytes, count, ~uint64_t{0});
        } else {
            placeRemapped<Width>(cells, bytes, count, styles.ids);
        }
        if (useStyles<Width>(page, bytes, count, styles.ids)) row.set_has_styles(true);
    }
    return StoredRowContent{(words->any & Cell::widthKindMask) != 0,
                            (words->any & promptBit) != 0};
}

}  // namespace

std::optional<StoredRowContent> copyStoredRow(Page& page, Row& row, Cell* cells,
                                              const std::byte* bytes, size_t count,
                                              size_t width, const StyleRemapView& styles) noexcept {
    return width == 4 ? copy<4>(page, row, cells, bytes, count, styles)
                      : copy<8>(page, row, cells, bytes, count, styles);
}

}  // namespace zaririrovi
