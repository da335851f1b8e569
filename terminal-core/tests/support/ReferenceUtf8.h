/*
 * Decodes UTF-8 text in one pass, as an expected result to compare other decoders with. The lead
 * byte fixes the length and the range allowed for the second byte; the bytes after it are then
 * taken while they fit.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zaririrovi::testing {

// A plain UTF-8 decoder written from the Unicode tables of well-formed sequences, replacing each
// maximal subpart of an ill-formed sequence with U+FFFD. Independent of the core's decoders.
inline std::vector<uint32_t> referenceDecode(std::string_view text) {
    struct Range {
        uint8_t lo, hi;
    };
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        uint8_t b = s[i];
        Range second{0x80, 0xBF};
        size_t length;
        uint32_t cp;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
            // The narrowed second byte shuts out overlong forms (after E0 and F0), surrogates
            // (after ED) and values above 0x10FFFF (after F4).
            if (b == 0xE0) second = {0xA0, 0xBF};
            if (b == 0xED) second = {0x80, 0x9F};
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
            if (b == 0xF0) second = {0x90, 0xBF};
            if (b == 0xF4) second = {0x80, 0x8F};
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < length && i + k < n; ++k) {
            Range r = k == 1 ? second : Range{0x80, 0xBF};
            if (s[i + k] < r.lo || s[i + k] > r.hi) break;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // k counts the bytes that fitted, and the one that did not is read again as a new lead. E2
        // 82 41 gives U+FFFD and then 'A'; a sequence cut off by the end of the text gives one
        // U+FFFD.
        out.push_back(k == length ? cp : 0xFFFD);
        i += k;
    }
    return out;
}

}  // namespace zaririrovi::testing
