#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// The largest length Base64 `text` can decode to: one or two trailing '=' left out, n characters
// give (n / 4) * 3 bytes, plus (n % 4) - 1 when n % 4 is not 0.
size_t simd_base64_max_length(const char* text, size_t length);

// Decodes standard-alphabet Base64 (forgiving form: ASCII whitespace is skipped, padding is
// optional, a final group of 2 or 3 characters is allowed, leftover bits are dropped) into
// `output`, which must hold `simd_base64_max_length` bytes. Returns the bytes written, or -1 when
// the text is not valid Base64.
ptrdiff_t simd_base64_decode(const char* text, size_t length, uint8_t* output);

}  // namespace zaririrovi
