// Vector scans that turn a row's cells into search text. Each entry runs the SIMD variant
// chosen at run time (the same choice as the stream's scans); all variants give identical
// results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "page/Cell.h"

namespace zaririrovi::simd {

// Writes the codepoint of each leading cell that is a narrow text cell holding an ASCII
// codepoint or none, as one byte, and returns how many such cells lead. May write up to `count`
// bytes (the bytes past the returned count mean nothing).
size_t writeCodepointBytes(const Cell* cells, size_t count, uint8_t* out);

// Turns bytes into the text the search reads, in place: 0 and tab become a space, 'A'-'Z' fold
// to 'a'-'z', every other byte stays.
void mapTextBytes(uint8_t* bytes, size_t count);

// One past the last cell with a codepoint, a content tag or a width kind (a cell that was ever
// written); 0 when there is none.
size_t writtenCellsEnd(const Cell* cells, size_t count);

// One scan of a row of cells given as byte planes (page-list/CellPlanes.h): planes[0..4] hold
// planes 0, 1, 2, 5 and 7 of consecutive cells. Sets bit i (bit i % 8 of byte i / 8) of
// notAsciiBits for each of the `count` cells that is not a narrow text cell holding an ASCII
// codepoint or none (bits past `count` mean nothing), and returns one past the last written
// cell as writtenCellsEnd does. Reads up to 64 bytes past `count` in each plane; notAsciiBits
// needs count / 8 + 16 bytes.
size_t planeRowScan(const uint8_t* const planes[5], size_t count, uint8_t* notAsciiBits);

}  // namespace zaririrovi::simd
