#pragma once

#include <cstddef>
#include <cstdint>

#include "page/Cell.h"

// Vector kernels of the bulk ASCII print path. Each entry runs the SIMD variant chosen at run
// time (see SimdVariant.h); all variants give identical results.
namespace zaririrovi::simd {

// Writes one cell per leading byte of at least 0x10: `word` (the cell without its codepoint)
// with the byte as codepoint. Stops at the first byte below 0x10 and returns how many cells it
// wrote; `out` must hold `length` cells.
size_t writeAsciiCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* out);

// writeAsciiCells over cells already written, in one pass: stops also at the first cell that a
// narrow character cannot overwrite in place or whose style id differs from the first cell's (see
// uniformOverwritableRun in CellScan.h). Returns how many cells it wrote; the cells from there
// on are untouched.
size_t overwriteAsciiCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* cells);

// overwriteAsciiCells that stops at the first byte outside 0x20-0x7E instead (text whose end
// the caller has not looked for yet).
size_t overwritePrintableCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* cells);

// The leading bytes of at least 0x10: how many cells writeAsciiCells would write.
size_t countCellBytes(const uint8_t* bytes, size_t length);

}  // namespace zaririrovi::simd
