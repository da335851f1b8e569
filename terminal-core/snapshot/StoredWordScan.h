#pragma once

#include <cstddef>
#include <cstdint>

// Vector scans over a row's stored cell words (little-endian, 4 or 8 bytes each, at any
// alignment) for the bulk row copy of a snapshot restore. Each entry runs the SIMD variant
// chosen at run time; all variants give identical results.
namespace zaririrovi::simd {

// Reductions over words zero-extended to 64 bits: the OR of the words; the OR of each word's
// code point bits (2-22) plus `carryAddend`; the OR of word & (word >> 1); the highest style
// id (bits 26-41).
struct StoredWordSummary {
    uint64_t any = 0;
    uint64_t carries = 0;
    uint64_t adjacentBits = 0;
    uint64_t highestStyleId = 0;
};

StoredWordSummary summariseStoredWords(const std::byte* bytes, size_t count, size_t width,
                                       uint64_t carryAddend);

// For count words (1 to 64): bit i set when word i's style id differs from word i + 1's, and
// bit count - 1 set (the last word ends a run).
uint64_t storedStyleRunEnds(const std::byte* bytes, size_t count, size_t width);

// Writes count words zero-extended into 64-bit cells, each ANDed with keep.
void widenStoredWords(const std::byte* bytes, size_t count, size_t width, uint64_t keep,
                      uint64_t* cells);

}  // namespace zaririrovi::simd
