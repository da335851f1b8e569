// A view row read as UTF-16 text with the column of each code unit, for link, path and command
// detection.
#include "TermEngine/links/ViewRowText.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// The value of TESSELT_CELL_WIDE at which an empty cell is skipped instead of read as a space.
constexpr std::uint32_t kSpacerTail = 2;

}  // namespace

// The result holds no reference to the grid, so it may be used after the lock is released. Columns
// run in ascending order, which lets a caller take the first and last entries of a stretch as its
// bounds.
RowTextColumns rowTextAndColumns(CommandFolds& folds, std::int64_t viewRow, std::int64_t columns) {
    RowTextColumns row;
    std::uint32_t codepoints[kCellCodepoints];
    for (std::int64_t column = 0; column < columns; ++column) {
        const std::optional<TesseltGridRef> ref = folds.gridRef(column, viewRow);
        // If no cell in the row resolves, both the text and the columns come back empty.
        if (!ref) continue;
        std::size_t count = 0;
        const bool read = tesselt_grid_ref_graphemes(&*ref, codepoints, kCellCodepoints, &count) ==
                          TESSELT_SUCCESS;
        if (read && count > 0) {
            for (std::size_t i = 0; i < std::min(count, kCellCodepoints); ++i) {
                const std::uint32_t c = codepoints[i];
                if (!isUnicodeScalar(c)) continue;
                if (U16_LENGTH(c) == 2) {
                    row.text.push_back(static_cast<char16_t>(U16_LEAD(c)));
                    row.text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
                    // Both halves of the surrogate pair get the same column, so an offset at
                    // either half leads to the same cell.
                    row.columns.insert(row.columns.end(), 2, column);
                } else {
                    row.text.push_back(static_cast<char16_t>(c));
                    row.columns.push_back(column);
                }
            }
            continue;
        }
        std::uint64_t cell = 0;
        std::uint32_t wide = 0;
        // Asked only of cells without text. Should either query fail, the cell is read as a space.
        if (tesselt_grid_ref_cell(&*ref, &cell) == TESSELT_SUCCESS &&
            tesselt_cell_get(cell, TESSELT_CELL_WIDE, &wide) == TESSELT_SUCCESS &&
            wide == kSpacerTail) {
            continue;
        }
        // Keeps words apart: "ls", an empty cell and "src" read as "ls src", not "lssrc".
        row.text.push_back(u' ');
        row.columns.push_back(column);
    }
    return row;
}

}  // namespace TermEngine
