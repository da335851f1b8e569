#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "page/Page.h"

namespace zaririrovi {

// The style remap of one page payload as the bulk row copy uses it: stored id to page id
// (null: every id maps to 0), and the ids below `identityBelow` that map to themselves (the
// common case: a page writes its live styles in id order and a fresh page numbers them alike).
struct StyleRemapView {
    const uint16_t* ids = nullptr;
    uint32_t identityBelow = 1;
};

// What a row placed in bulk carries that its reader still has to handle.
struct StoredRowContent {
    // Some cell has a width kind other than narrow (the spacer repair applies).
    bool widthKinds = false;
    // Some cell has semantic content 2 (a prompt).
    bool promptCells = false;
};

// Places a row's `count` stored cell words of `width` bytes (4 or 8, little-endian) into
// cells [0, count) of row in bulk, when no word needs handling cell by cell: every word is a
// plain text cell (content tag 0, a code point below U+D800, none of bits 23-25, 45 and 48-63
// set, semantic content not 3). Style ids are remapped, one reference per cell is taken in the
// page's style set (one call per run of cells with one style) and the row is marked styled
// when a cell keeps a style. The result is what the per-cell restore gives for the same words.
//
// Returns nothing, and writes nothing, when some word needs the per-cell restore.
std::optional<StoredRowContent> copyStoredRow(Page& page, Row& row, Cell* cells,
                                              const std::byte* bytes, size_t count,
                                              size_t width, const StyleRemapView& styles) noexcept;

}  // namespace zaririrovi
