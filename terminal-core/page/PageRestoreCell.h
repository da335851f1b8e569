#pragma once

#include <cstdint>

#include "page/Cell.h"
#include "page/Page.h"
#include "page/Row.h"

namespace zaririrovi {

// Id remap tables of stored cells: entry i is the page's id for stored id i (0 = none); a null
// table maps every id to 0.
struct StoredIdRemaps {
    static constexpr uint32_t size = 65536;

    const uint16_t* styles = nullptr;
    const uint16_t* hyperlinks = nullptr;
};

// Places a stored cell word (a snapshot's cell: bits 0-47 in the page's layout, bits 48-63 the
// stored hyperlink id) into cell x of row, whose cells are `cells`, on a fresh page. The word
// is made valid for the page: 0 is the empty cell; text tags become `text` (grapheme data is
// never carried) with an invalid codepoint replaced by U+FFFD, U+10EEEE marking the row's kitty
// placeholder; background tags keep only their colour bits; semantic content 3 becomes 0; the
// stored has_hyperlink bit is ignored. A style id is remapped (one reference taken, the row
// marked styled); a remapped hyperlink id takes one reference and a hyperlink map entry, and
// the cell goes without its link when the map is full.
void restoreCell(Page& page, Row& row, Cell* cells, uint16_t x, uint64_t stored,
                 const StoredIdRemaps& remaps) noexcept;

// restoreCell for count stored words without hyperlink ids (bits 48-63 zero) placed from cell
// x on: the style references of a run of cells with one style are taken at once.
void restoreCellsWithoutLinks(Page& page, Row& row, Cell* cells, uint16_t x,
                              const uint64_t* stored, size_t count,
                              const StoredIdRemaps& remaps) noexcept;

}  // namespace zaririrovi
