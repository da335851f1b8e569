#pragma once

#include <cstdint>
#include <string>

namespace TermRender::Utf16 {

// A Unicode scalar value: below 0x110000 and not a surrogate.
constexpr bool isScalar(std::uint32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// Appends a scalar as one unit or a surrogate pair; answers the units appended.
inline int append(std::u16string& text, std::uint32_t scalar) {
    if (scalar < 0x10000) {
        text.push_back(static_cast<char16_t>(scalar));
        return 1;
    }
    scalar -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    return 2;
}

}  // namespace TermRender::Utf16
