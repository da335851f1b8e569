// The plain text of a page as the search reads it, with one cell coordinate per byte.
#pragma once

#include <cstdint>

#include "base/CoreError.h"
#include "search/SearchArray.h"

namespace zaririrovi {

struct Page;

// The cell a byte of search text came from: column and row within its page.
struct CellCoordinate {
    uint16_t x = 0;
    uint32_t y = 0;
};

// Appends the page's rows in use as plain text: a soft-wrapped row runs on into the next one,
// other rows are separated by a line feed (none after the last row), and blank cells (empty,
// background-only, space, tab) are written as spaces only when text follows them on the same
// line, so no line carries trailing blanks (the blanks ending a page whose last row is
// soft-wrapped are kept: the line goes on in the next page). Wide characters are written once (their spacer
// cells add nothing); a cell's grapheme codepoints follow its own. Every byte appended to text
// gets one entry in map. OutOfMemory leaves both lists at their old sizes.
Status appendPageText(const Page& page, SearchArray<uint8_t>& text,
                      SearchArray<CellCoordinate>& map) noexcept;

// Writes cp as UTF-8 (an invalid codepoint as U+FFFD); returns the byte count (1-4).
unsigned encodeUtf8(uint32_t cp, uint8_t out[4]) noexcept;

}  // namespace zaririrovi
