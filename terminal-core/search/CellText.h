// Vector scans that turn a row's cells into search text. Each entry runs the SIMD variant
// chosen at run time (the same choice as the stream's scans); all variants give identical
// results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "page/Cell.h"

namespace zaririrovi::simd {

// Writes one byte per leading cell that is a narrow text cell holding an ASCII codepoint or
// none, and returns how many such cells lead. The byte is the text the search reads: the
// codepoint with 'A'-'Z' folded to 'a'-'z', and a space for no codepoint or a tab. May write
// up to `count` bytes (the bytes past the returned count mean nothing).
size_t writeSearchText(const Cell* cells, size_t count, uint8_t* out);

// One past the last cell with a codepoint, a content tag or a width kind (a cell that was ever
// written); 0 when there is none.
size_t writtenCellsEnd(const Cell* cells, size_t count);

}  // namespace zaririrovi::simd
