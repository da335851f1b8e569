// The vector scan that finds a needle in search text. Runs the SIMD variant chosen at run time
// (the same choice as the stream's scans); all variants give identical results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi::simd {

// The offset of the first occurrence of needle (length >= 1) in text, or textSize when there is
// none. Bytes are compared as they are.
size_t findNeedle(const uint8_t* text, size_t textSize, const uint8_t* needle, size_t length);

}  // namespace zaririrovi::simd
