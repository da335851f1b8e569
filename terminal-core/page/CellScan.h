#pragma once

#include <cstddef>
#include <cstdint>

#include "page/Cell.h"

// Vector scans over a row's cells for the print and erase paths. Each entry runs the SIMD
// variant chosen at run time (see SimdVariant.h); all variants give identical results.
namespace zaririrovi::simd {

// The leading cells that a narrow character may overwrite in place (narrow, no hyperlink, no
// grapheme data; see overwritable() in BulkPrint.h) and that carry the first cell's style id.
// 0 when the first cell cannot be overwritten or `count` is 0.
size_t uniformOverwritableRun(const Cell* cells, size_t count);

// The leading cells that carry the first cell's style id; 0 when `count` is 0.
size_t sameStyleRun(const Cell* cells, size_t count);

// The index of the first cell with a style id other than 0, or `count`.
size_t findStyledCell(const Cell* cells, size_t count);

// findStyledCell and, in the same call, the end (an index) of the run of cells carrying that
// cell's style id: `*end` is `count` when no cell is styled.
size_t findStyleRun(const Cell* cells, size_t count, size_t* end);

}  // namespace zaririrovi::simd
