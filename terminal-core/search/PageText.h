// The plain text of a page as the search reads it, with the way back from each byte to its cell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"
#include "search/SearchArray.h"

namespace zaririrovi {

struct Page;
struct CellTextPlanes;

// The cell a byte of search text came from: column and row within its page.
struct CellCoordinate {
    uint16_t x = 0;
    uint32_t y = 0;
};

// A stretch of a page's text that maps to cells in one simple way. It starts at byte `offset`
// of the page's text and ends where the next run starts. In an advancing run byte k came from
// column x + k of row y (one byte per cell: the common ASCII case); otherwise every byte came
// from the one cell (x, y) (a multi-byte character, a grapheme, or a line feed, which belongs to
// the last cell written before it). Keeping runs instead of a coordinate per byte keeps the map
// a small fraction of the text.
struct TextRun {
    uint32_t offset = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    bool advancing = false;
};

// Appends the page's rows in use as plain text, ASCII letters folded to lower case (the search
// matches without case): a soft-wrapped row runs on into the next one, other rows are separated
// by a line feed (none after the last row), and blank cells (empty, background-only, space,
// tab) are written as spaces only when text follows them on the same line, so no line carries
// trailing blanks (the blanks ending a page whose last row is soft-wrapped are kept: the line
// goes on in the next page). Wide characters are written once (their spacer cells add nothing);
// a cell's grapheme codepoints follow its own. Runs get offsets counted from the first byte this
// call appends. OutOfMemory leaves both lists at their old sizes.
Status appendPageText(const Page& page, SearchArray<uint8_t>& text,
                      SearchArray<TextRun>& runs) noexcept;
// The same for a text view of a compressed page, whose cells' text bytes are in planes (the
// page's cell area is not read; a row whose cells lie outside the planes reads as blank).
Status appendPageText(const Page& page, const CellTextPlanes& planes, SearchArray<uint8_t>& text,
                      SearchArray<TextRun>& runs) noexcept;

// The cell of byte `offset` of a page's text, given that page's runs (at least one, the first
// at offset 0, offsets increasing).
CellCoordinate cellOfByte(const TextRun* runs, size_t count, size_t offset) noexcept;
// The same, starting from run `hint` (any value) and leaving there the run that held the byte:
// lookups close to the last one walk a few runs instead of searching them all.
CellCoordinate cellOfByte(const TextRun* runs, size_t count, size_t offset, size_t& hint) noexcept;

// Writes cp as UTF-8 (an invalid codepoint as U+FFFD); returns the byte count (1-4).
unsigned encodeUtf8(uint32_t cp, uint8_t out[4]) noexcept;

}  // namespace zaririrovi
