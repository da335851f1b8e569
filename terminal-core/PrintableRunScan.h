#pragma once

#include <cstddef>
#include <cstdint>

// The front end's one-pass look at plain text: how far printable ASCII reaches, so that text
// ending at an ESC goes to the printer without a second scan for controls. Runs the SIMD variant
// chosen at run time (see SimdVariant.h); all variants give identical results.
namespace zaririrovi::simd {

// The count of leading bytes in 0x20-0x7E: the index of the first control, DEL or byte of 0x80
// and above, or `length` when none.
size_t findPrintableRunEnd(const uint8_t* bytes, size_t length);

}  // namespace zaririrovi::simd
