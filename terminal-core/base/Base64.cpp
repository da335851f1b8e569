/*
 * Decodes Base64 through a 256-entry table built at compile time, which maps a character to its
 * six bits or to a marker. The decoder first finds where the data ends, then packs four characters
 * into three bytes, and last settles a short final group. Callers size the output with
 * simd_base64_max_length beforehand, as the decoder checks no output bound.
 */
#include "base/Base64.h"

#include <array>

namespace zaririrovi {

namespace {

// Both markers lie above 63, so they cannot be mistaken for a six-bit value.
constexpr uint8_t invalid = 0xFF;
constexpr uint8_t space = 0xFE;

constexpr std::array<uint8_t, 256> makeValues() {
    std::array<uint8_t, 256> values{};
    for (auto& v : values) v = invalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i) values[static_cast<uint8_t>(alphabet[i])] = i;
    for (char c : {' ', '\t', '\n', '\f', '\r'}) values[static_cast<uint8_t>(c)] = space;
    return values;
}
constexpr std::array<uint8_t, 256> values = makeValues();

bool isSpace(char c) { return values[static_cast<uint8_t>(c)] == space; }

}  // namespace

// Whitespace is counted as data, so the result is an upper bound. "QUI=" leaves n = 3, which gives
// 0 * 3 + 2 = 2 bytes.
size_t simd_base64_max_length(const char* text, size_t length) {
    size_t n = length;
    if (n > 0 && text[n - 1] == '=') {
        --n;
        if (n > 0 && text[n - 1] == '=') --n;
    }
    size_t groups = n / 4;
    size_t rest = n % 4;
    return groups * 3 + (rest == 0 ? 0 : rest - 1);
}

ptrdiff_t simd_base64_decode(const char* text, size_t length, uint8_t* output,
                             Base64Whitespace whitespace) {
    const bool skipSpace = whitespace == Base64Whitespace::skip;
    auto skippable = [skipSpace](char c) { return skipSpace && isSpace(c); };
    // Padding: at most two '=' at the end (whitespace may surround them), and only when the
    // characters with the padding make whole groups of four.
    size_t end = length;
    while (end > 0 && skippable(text[end - 1])) --end;
    size_t padding = 0;
    size_t dataEnd = end;
    // Stops after two '='; a third stays in the data, where the table marks it invalid and the
    // text is refused.
    while (dataEnd > 0 && padding < 2) {
        if (text[dataEnd - 1] == '=') {
            ++padding;
            --dataEnd;
        } else if (padding > 0 && skippable(text[dataEnd - 1])) {
            --dataEnd;
        } else {
            break;
        }
    }

    uint8_t* out = output;
    uint32_t accumulator = 0;
    size_t pending = 0;  // characters in the accumulator
    size_t characters = 0;
    for (size_t i = 0; i < dataEnd; ++i) {
        uint8_t v = values[static_cast<uint8_t>(text[i])];
        if (v == space && skipSpace) continue;
        if (v == invalid || v == space) return -1;
        accumulator = (accumulator << 6) | v;
        ++characters;
        // Three bytes are written after at least four characters were read, so out never overtakes
        // the reading position and output may be the same memory as text.
        if (++pending == 4) {
            *out++ = static_cast<uint8_t>(accumulator >> 16);
            *out++ = static_cast<uint8_t>(accumulator >> 8);
            *out++ = static_cast<uint8_t>(accumulator);
            accumulator = 0;
            pending = 0;
        }
    }
    // "QUI=" passes with 3 + 1 = 4, "QQ=" fails with 2 + 1 = 3, and "QQ" passes because it has no
    // padding to check.
    if (padding > 0 && (characters + padding) % 4 != 0) return -1;
    switch (pending) {
        case 0: break;
        // One character carries six bits, too few for a byte.
        case 1: return -1;
        // Twelve bits hold one byte and four spare bits: "QQ" is 16 and 16, so 1040 >> 4 = 65, the
        // letter A.
        case 2: *out++ = static_cast<uint8_t>(accumulator >> 4); break;
        case 3:
            *out++ = static_cast<uint8_t>(accumulator >> 10);
            *out++ = static_cast<uint8_t>(accumulator >> 2);
            break;
    }
    return out - output;
}

}  // namespace zaririrovi
