#pragma once

#include <cstddef>
#include <cstdint>

#include "Cell.h"

// Vector kernels of the bulk ASCII print path. Each entry runs the SIMD variant chosen at run
// time (see SimdVariant.h); all variants give identical results.
namespace zaririrovi::simd {

// Writes one cell per leading byte of at least 0x10: `word` (the cell without its codepoint)
// with the byte as codepoint. Stops at the first byte below 0x10 and returns how many cells it
// wrote; `out` must hold `length` cells.
size_t writeAsciiCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* out);

// The leading bytes of at least 0x10: how many cells writeAsciiCells would write.
size_t countCellBytes(const uint8_t* bytes, size_t length);

}  // namespace zaririrovi::simd
