// UTF-8 checks, encoding of single scalars, and decoding of well-formed text.
#include "TermText/text/Utf8Encoding.h"

#include <unicode/utf8.h>

namespace TermEngine {

// U8_NEXT moves i forward itself and sets c below zero for an ill-formed sequence, so the loop has
// no step of its own. Empty text passes.
bool isWellFormedUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Does not check its argument, so callers filter with isUnicodeScalar first. U+20AC takes the
// three-byte branch: 2, 2 and 0x2C become E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string utf8Scalars(std::string_view utf8) {
    std::u32string scalars;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F and 0x07 for lengths 2, 3
        // and 4.
        std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The bound on i + k keeps reads inside the view if the last sequence is cut short.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        scalars.push_back(static_cast<char32_t>(c));
        i += length;
    }
    return scalars;
}

}  // namespace TermEngine
