// Vector kernels that split cell words into byte planes and join them back: plane k holds byte k
// of every cell word rotated right by 2 bits, in cell order. The rotation puts the codepoint's
// low, middle and high bits in planes 0, 1 and 2 (an ASCII text is plane 0 as it reads), the
// style id in planes 3 and 4, width kind and flags in plane 5 and the content tag at the top of
// plane 7. Each entry runs the SIMD variant chosen at run time (the same
// choice as the stream's scans); all variants give identical results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi::simd {

// Bits of a cell word are rotated right by this before the split.
inline constexpr unsigned cellPlaneRotation = 2;

// planes[k][i] = byte k of cells[i] (little-endian) rotated right by 2 bits, for i < count.
void splitCellPlanes(const uint8_t* cells, size_t count, uint8_t* const planes[8]);

// The inverse: cells[i] gets byte k from planes[k][i].
void joinCellPlanes(const uint8_t* const planes[8], size_t count, uint8_t* cells);

// The same split without rotation for words `stride` bytes apart (a multiple of 8, at least 8):
// planes[k][i] = byte k of the word at words + i * stride. Bytes between the words are not read.
void splitWordPlanes(const uint8_t* words, size_t count, size_t stride, uint8_t* const planes[8]);

// The inverse; bytes between the words are not written.
void joinWordPlanes(const uint8_t* const planes[8], size_t count, size_t stride, uint8_t* words);

}  // namespace zaririrovi::simd
