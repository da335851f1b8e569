/*
 * Converts between UTF-8 and codepoints with strict checks, so malformed key text yields nothing
 * instead of a wrong character. The decoder moves pos only on success, and the single-codepoint
 * test builds on that by comparing pos with the end of the text.
 */
#include "input/KeyText.h"

namespace zaririrovi {

// pos must be less than text.size(): the lead byte is read without a check.
std::optional<char32_t> decodeKeyTextCodepoint(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        // Continuation bytes, 0xC0 and 0xC1 (overlong forms only) and bytes from 0xF5 (above
        // U+10FFFF) cannot start a sequence.
        return std::nullopt;
    }
    if (text.size() - pos < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // E0 80 80 is well formed byte by byte but decodes to 0, below the three-byte minimum of
    // 0x800.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    pos += length;
    return c;
}

std::optional<char32_t> keyTextSingleCodepoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    size_t pos = 0;
    const auto c = decodeKeyTextCodepoint(text, pos);
    if (!c || pos != text.size()) return std::nullopt;
    return c;
}

size_t encodeKeyUtf8(char32_t c, char* out) {
    const auto put = [&](size_t i, char32_t value) { out[i] = static_cast<char>(value); };
    if (c < 0x80) {
        put(0, c);
        return 1;
    }
    if (c < 0x800) {
        put(0, 0xC0 | (c >> 6));
        put(1, 0x80 | (c & 0x3F));
        return 2;
    }
    // Must precede the three-byte branch, whose range includes the surrogates.
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    if (c < 0x10000) {
        // U+20AC becomes E2 82 AC.
        put(0, 0xE0 | (c >> 12));
        put(1, 0x80 | ((c >> 6) & 0x3F));
        put(2, 0x80 | (c & 0x3F));
        return 3;
    }
    if (c > 0x10FFFF) return 0;
    put(0, 0xF0 | (c >> 18));
    put(1, 0x80 | ((c >> 12) & 0x3F));
    put(2, 0x80 | ((c >> 6) & 0x3F));
    put(3, 0x80 | (c & 0x3F));
    return 4;
}

}  // namespace zaririrovi
