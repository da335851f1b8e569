#pragma once

#include <cstdint>

#include "base/CoreError.h"
#include "page/Cell.h"
#include "page/Page.h"
#include "page/PageCapacity.h"
#include "page/Row.h"

namespace zaririrovi {

// What a cell may refer to outside its own word. A copy told to drop a resource copies the cell
// without it (the degraded copy used when a page cannot grow any further).
enum class CellResources : uint8_t { none = 0, graphemes = 1, hyperlink = 2, style = 4, all = 7 };

constexpr CellResources operator|(CellResources a, CellResources b) noexcept {
    return static_cast<CellResources>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool contains(CellResources set, CellResources one) noexcept {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(one)) != 0;
}

// The resource whose shortage an in-page error reports (none for other errors).
CellResources resourceOfError(CoreError error) noexcept;
// What a degraded copy drops for an error: its resource, or everything for any other error.
CellResources droppedFor(CoreError error) noexcept;

// The outcome of a row copy: success, or the first error and the column where it happened (the
// cells before it are copied; the failed cell holds its plain word and whatever of its resources
// was placed before the failure, and is consistent).
struct RowCopyResult {
    Status status;
    uint16_t failedColumn = 0;

    bool ok() const noexcept { return status.ok(); }
};

// Clears count cells of row y starting at first to blank (the erase blank: the zero cell, or a
// background-coloured blank), releasing their graphemes, hyperlinks and styles and keeping the
// row's hints right. dirty, wrap flags, prompt kind and protection are the caller's business.
void clearCells(Page& page, uint16_t y, uint16_t first, uint16_t count, Cell blank = {}) noexcept;

// Releases what a whole row's cells refer to, zeroes them and leaves the row's flags exactly
// dirty and known_blank (rows dropped from use inside a page).
void resetRow(Page& page, uint16_t y) noexcept;

// Copies cells [first, end) of source row srcY into the same columns of row dstY of destination.
// Between pages the styles, hyperlinks and graphemes are re-interned into the destination (ids
// kept where they are free or hold an equal value); within one page references just grow. The
// first failure ends the copy (see RowCopyResult).
RowCopyResult cloneRowFrom(Page& destination, Page& source, uint16_t dstY, uint16_t srcY,
                           uint16_t first, uint16_t end,
                           CellResources drop = CellResources::none) noexcept;

// Copies one cell (the source cell itself, which keys its page's maps) into cell of dstRow,
// re-interning its graphemes, hyperlink and style; columns may differ. On failure the cell holds
// its plain word and whatever was placed before the failure, and is consistent.
Status cloneCellFrom(Page& destination, Page& source, Row& dstRow, Cell& cell, const Cell& from,
                     CellResources drop = CellResources::none) noexcept;

// Like cloneRowFrom, but never stops: a cell whose resource does not fit is copied without it
// (and then without the next failing one). Returns the first error met, success when none.
Status cloneRowDegrading(Page& destination, Page& source, uint16_t dstY, uint16_t srcY,
                         uint16_t first, uint16_t end) noexcept;

// The smallest capacity that holds rows [first, end) of page.
PageCapacity rowRangeCapacity(const Page& page, uint16_t first, uint16_t end) noexcept;

}  // namespace zaririrovi
