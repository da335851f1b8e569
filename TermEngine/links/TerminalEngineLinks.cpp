// Links under a cell: explicit hyperlinks from the core, URLs detected in the row's text, and the
// row read as text with the column of each UTF-16 code unit.
#include <unicode/utf16.h>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/links/LinkDetector.h"
#include "TermText/text/Utf8Encoding.h"
#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {
namespace {

// Code points read from one cell at most (base character plus its grapheme extension).
constexpr std::size_t kCellCodepoints = 16;
// Compared with what the core returns for TESSELT_CELL_WIDE; a cell with this value is the second
// half of a wide character.
constexpr std::uint32_t kSpacerTail = 2;

}  // namespace

std::optional<TerminalLink> TerminalEngine::link(std::int64_t column, std::int64_t viewRow) {
    if (column < 0 || viewRow < 0) return std::nullopt;
    // The whole lookup runs in one locked call, so the URI, its extent and the row text all come
    // from the same state of the grid.
    return locked([&]() -> std::optional<TerminalLink> {
        const std::int64_t columns = core_.columnCount();
        if (column >= columns) return std::nullopt;
        const std::optional<std::string> uri = hyperlinkURI(column, viewRow);
        // An explicit hyperlink wins; the row's text is searched only when the cell has none or an
        // empty one.
        if (!uri || uri->empty()) return detectedLink(column, viewRow, columns);
        // Widens the link to both sides while the neighbour has the same URI. With equal URIs in
        // columns 10 to 14 and a request for 12, start becomes 10 and end 14. The extent stays
        // within this row, and touching links with equal URIs count as one.
        std::int64_t start = column;
        while (start > 0 && hyperlinkURI(start - 1, viewRow) == uri) --start;
        std::int64_t end = column;
        while (end + 1 < columns && hyperlinkURI(end + 1, viewRow) == uri) ++end;
        return TerminalLink{*uri, viewRow, start, end, true};
    });
}

std::optional<std::string> TerminalEngine::hyperlinkURI(std::int64_t column, std::int64_t viewRow) {
    const std::optional<TesseltGridRef> ref = folds_.gridRef(column, viewRow);
    if (!ref) return std::nullopt;
    std::size_t needed = 0;
    // The first call passes no buffer, only to learn the size: "out of space" with a size above
    // zero is the answer that means a URI exists. Any other result is taken as no hyperlink.
    if (tesselt_grid_ref_hyperlink_uri(&*ref, nullptr, 0, &needed) != TESSELT_OUT_OF_SPACE ||
        needed == 0) {
        return std::nullopt;
    }
    std::string bytes(needed, '\0');
    std::size_t length = 0;
    // The length reported by the second call is checked against the buffer before use, so decoding
    // cannot read past its end.
    if (tesselt_grid_ref_hyperlink_uri(&*ref, reinterpret_cast<std::uint8_t*>(bytes.data()),
                                       bytes.size(), &length) != TESSELT_SUCCESS ||
        length > bytes.size()) {
        return std::nullopt;
    }
    return decodeUtf8Replacing(reinterpret_cast<const std::uint8_t*>(bytes.data()), length);
}

// Adds one column entry for each code unit, in step, as the detector indexes both alike. With "a"
// in column 0, a wide character in 1 and 2 and "b" in 3, the columns are 0, 1, 3; if the wide one
// needs a surrogate pair, they are 0, 1, 1, 3.
RowTextColumns TerminalEngine::rowTextAndColumns(std::int64_t viewRow, std::int64_t columns) {
    RowTextColumns row;
    std::uint32_t codepoints[kCellCodepoints];
    for (std::int64_t column = 0; column < columns; ++column) {
        const std::optional<TesseltGridRef> ref = folds_.gridRef(column, viewRow);
        // A cell that does not resolve adds nothing, not even a space, so neighbouring entries may
        // be more than one column apart.
        if (!ref) continue;
        std::size_t count = 0;
        const bool read = tesselt_grid_ref_graphemes(&*ref, codepoints, kCellCodepoints, &count) ==
                          TESSELT_SUCCESS;
        if (read && count > 0) {
            // Capped at the buffer size, so a larger count cannot lead the loop past the array.
            for (std::size_t i = 0; i < std::min(count, kCellCodepoints); ++i) {
                const std::uint32_t c = codepoints[i];
                if (!isUnicodeScalar(c)) continue;
                if (U16_LENGTH(c) == 2) {
                    row.text.push_back(static_cast<char16_t>(U16_LEAD(c)));
                    row.text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
                    row.columns.insert(row.columns.end(), 2, column);
                } else {
                    row.text.push_back(static_cast<char16_t>(c));
                    row.columns.push_back(column);
                }
            }
            // Taken even if no code point was a valid scalar; such a cell leaves no text and no
            // space.
            continue;
        }
        std::uint64_t cell = 0;
        std::uint32_t wide = 0;
        if (tesselt_grid_ref_cell(&*ref, &cell) == TESSELT_SUCCESS &&
            tesselt_cell_get(cell, TESSELT_CELL_WIDE, &wide) == TESSELT_SUCCESS &&
            wide == kSpacerTail) {
            continue;
        }
        // Blank cells become spaces so that a URL ends at them: the link pattern stops at white
        // space.
        row.text.push_back(u' ');
        row.columns.push_back(column);
    }
    return row;
}

std::optional<TerminalLink> TerminalEngine::detectedLink(std::int64_t column, std::int64_t viewRow,
                                                         std::int64_t columns) {
    // The row text is a temporary that lives until linkAt returns; the link holds its own copy of
    // the URL.
    return LinkDetector::linkAt(rowTextAndColumns(viewRow, columns), column, viewRow);
}

}  // namespace TermEngine
