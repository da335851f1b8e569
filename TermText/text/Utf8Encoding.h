#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace TermEngine {

// A Unicode scalar value: below U+110000 and not a surrogate.
constexpr bool isUnicodeScalar(std::uint32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// Appends the UTF-8 encoding of a scalar.
void appendUtf8(std::string& out, std::uint32_t scalar);

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or truncated sequences).
bool isWellFormedUtf8(std::string_view text);

// The scalars of well-formed UTF-8 text (text the engine produced itself).
std::u32string utf8Scalars(std::string_view utf8);

}  // namespace TermEngine
