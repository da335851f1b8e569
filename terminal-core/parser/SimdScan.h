#pragma once

#include <cstddef>
#include <cstdint>

// Vector scans of the stream's plain-text paths. Each entry runs the SIMD variant chosen once at
// run time (see SimdVariant.h); all variants give identical results.
namespace zaririrovi::simd {

// Index of the first byte that is ESC (0x1B) or has its high bit set; `length` when none.
size_t findEscapeOrNonAscii(const uint8_t* bytes, size_t length);
// Index of the first ESC; `length` when none.
size_t findEscape(const uint8_t* bytes, size_t length);
// End of a printable ASCII run: the first byte below 0x20 or equal to DEL (0x7F).
size_t findAsciiRunEnd(const uint8_t* bytes, size_t length);
// The count of leading bytes in 0x20-0x7E: the index of the first control, DEL or byte of 0x80
// and above, or `length` when none.
size_t findPrintableRunEnd(const uint8_t* bytes, size_t length);
// End of an OSC payload run: the first byte below 0x20.
size_t findBelowSpace(const uint8_t* bytes, size_t length);
// End of an APC payload run: the first CAN, SUB, ESC or byte of 0x80 and above.
size_t findApcRunEnd(const uint8_t* bytes, size_t length);
// The indices of the code points that are C0 or C1 controls (no bit set outside bits 0-4 and 7)
// or DEL, in order, into `positions` (room for `count` entries, `count` below 65536); returns
// how many.
size_t findControlCodepoints(const uint32_t* codepoints, size_t count, uint16_t* positions);

// Decodes UTF-8 into code points, one U+FFFD for each maximal invalid subpart (a sequence cut off
// by the end counts as invalid). `out` must hold `length` entries. Returns the count written.
size_t convertUtf8(const uint8_t* bytes, size_t length, uint32_t* out);

// Decodes plain text up to the next ESC. When the text before the ESC (or the whole buffer) is
// ASCII, sets `ascii`, writes nothing and returns that length: the caller reads the bytes. Else
// decodes into `out` (room for `length` entries), sets `count`, and returns the bytes consumed: up
// to the ESC, or up to a trailing incomplete sequence that the next chunk may complete.
size_t decodeUntilEscape(const uint8_t* bytes, size_t length, uint32_t* out, size_t* count,
                         bool* ascii);

// The Highway target bit of the variant the entries above run now.
int64_t dispatchedTarget();

}  // namespace zaririrovi::simd
