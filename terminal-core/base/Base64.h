#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// The largest length Base64 `text` can decode to: one or two trailing '=' left out, n characters
// give (n / 4) * 3 bytes, plus (n % 4) - 1 when n % 4 is not 0.
size_t simd_base64_max_length(const char* text, size_t length);

// Whether ASCII whitespace (space, tab, LF, FF, CR) inside Base64 text is skipped (the forgiving
// form of clipboard payloads) or refuses the text (the strict form of agent-status texts).
enum class Base64Whitespace : uint8_t { skip, refuse };

// Decodes standard-alphabet Base64 into `output`, which must hold `simd_base64_max_length`
// bytes: padding is optional, but when present (at most two '=') the characters and padding
// make whole groups of four; a final group of 2 or 3 characters is allowed and its leftover bits
// are dropped; whitespace as `whitespace` says. Returns the bytes written, or -1 when the text is
// not valid Base64.
ptrdiff_t simd_base64_decode(const char* text, size_t length, uint8_t* output,
                             Base64Whitespace whitespace = Base64Whitespace::skip);

}  // namespace zaririrovi
