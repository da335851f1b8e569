#pragma once

#include <cstddef>
#include <cstdint>

#include "page/Page.h"

namespace zaririrovi {

// The style remap of one page payload as the bulk row copy uses it: stored id to page id
// (null: every id maps to 0), and the ids below `identityBelow` that map to themselves (the
// common case: a page writes its live styles in id order and a fresh page numbers them alike).
struct StyleRemapView {
    const uint16_t* ids = nullptr;
    uint32_t identityBelow = 1;
};

// Whether a row was placed in bulk and what it carries that its reader still has to handle.
// One byte, so that it comes back in a register.
struct StoredRowContent {
    static constexpr uint8_t placedBit = 1, widthKindsBit = 2, promptCellsBit = 4;
    uint8_t bits = 0;

    // A placed row whose cell words OR to `any` (with no semantic content 3 among them).
    static StoredRowContent of(uint64_t any) noexcept {
        const bool widthKinds = (any & Cell::widthKindMask) != 0;
        const bool promptCells = (any & (uint64_t{2} << Cell::semanticContentShift)) != 0;
        return {static_cast<uint8_t>(placedBit | (widthKinds ? widthKindsBit : 0) |
                                     (promptCells ? promptCellsBit : 0))};
    }

    bool placed() const noexcept { return (bits & placedBit) != 0; }
    // Some cell has a width kind other than narrow (the spacer repair applies).
    bool widthKinds() const noexcept { return (bits & widthKindsBit) != 0; }
    // Some cell has semantic content 2 (a prompt).
    bool promptCells() const noexcept { return (bits & promptCellsBit) != 0; }
};

// Places a row's `count` stored cell words of `width` bytes (4 or 8, little-endian) into
// cells [0, count) of row in bulk, when no word needs handling cell by cell: every word is a
// plain text cell (content tag 0, a code point below U+D800, none of bits 23-25, 45 and 48-63
// set, semantic content not 3). Style ids are remapped, one reference per cell is taken in the
// page's style set (one call per run of cells with one style) and the row is marked styled
// when a cell keeps a style. The result is what the per-cell restore gives for the same words.
//
// Not placed, and nothing written, when some word needs the per-cell restore.
StoredRowContent copyStoredRow(Page& page, Row& row, Cell* cells,
                                              const std::byte* bytes, size_t count,
                                              size_t width, const StyleRemapView& styles) noexcept;

}  // namespace zaririrovi
