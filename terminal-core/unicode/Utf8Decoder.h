#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// Byte-at-a-time UTF-8 decoder: a DFA over byte classes whose states are multiples of 12
// (0 accepts, 12 rejects). It rejects exactly where a maximal invalid subpart ends, so one
// U+FFFD per rejection gives the standard substitution of maximal subparts.
struct Utf8Decoder {
    static constexpr uint8_t accept = 0;
    static constexpr uint8_t reject = 12;

    uint32_t codepoint = 0;  // 21 bits used
    uint8_t state = accept;

    bool inSequence() const { return state != accept; }
    void reset() {
        codepoint = 0;
        state = accept;
    }

    // Steps with one byte and returns the new state.
    uint8_t step(uint8_t byte) {
        uint8_t cls = byteClass[byte];
        codepoint = state != accept ? ((codepoint << 6) & 0x1FFFC0) | (byte & 0x3Fu)
                                    : (0xFFu >> cls) & byte;
        state = transition[state + cls];
        return state;
    }

    static const std::array<uint8_t, 256> byteClass;
    static const std::array<uint8_t, 108> transition;
};

namespace utf8 {

constexpr char32_t replacementCharacter = 0xFFFD;

// Length of the sequence a lead byte 0xC2-0xF4 begins; 0 for any other byte.
constexpr size_t sequenceLength(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `byte` may follow at position `index` (1-3) of a sequence that begins with `lead`.
constexpr bool validContinuation(uint8_t lead, size_t index, uint8_t byte) {
    if (index == 1) {
        switch (lead) {
            case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
            case 0xED: return byte >= 0x80 && byte <= 0x9F;
            case 0xF0: return byte >= 0x90 && byte <= 0xBF;
            case 0xF4: return byte >= 0x80 && byte <= 0x8F;
            default: break;
        }
    }
    return byte >= 0x80 && byte <= 0xBF;
}

// Number of leading bytes (at most `length`) that form a valid prefix of one sequence: 1 for a
// byte that is not a lead byte 0xC2-0xF4, else the lead and the valid continuation bytes after it.
constexpr size_t maximalSubpart(const uint8_t* bytes, size_t length) {
    size_t need = sequenceLength(bytes[0]);
    if (need == 0) return 1;
    size_t n = 1;
    while (n < need && n < length && validContinuation(bytes[0], n, bytes[n])) ++n;
    return n;
}

// Bytes at the end of `bytes` that begin a sequence the buffer cuts off (a valid but
// incomplete prefix): they belong to the next chunk. 0 when the buffer ends on a boundary or the
// tail is invalid anyway.
size_t incompleteTail(const uint8_t* bytes, size_t length);

// maximalSubpart, out of line for the decoder's rare invalid case.
size_t invalidSubpart(const uint8_t* bytes, size_t length);

// Decodes one sequence at `bytes[0]` (which must not be past the end) into `out` and returns the
// bytes it took: a code point, or U+FFFD for a maximal invalid subpart.
inline size_t decodeOne(const uint8_t* bytes, size_t length, char32_t& out) {
    uint8_t lead = bytes[0];
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    // Well-formed sequences take the short way: continuation bytes in place and the result in
    // the range of its length (which rules out overlong forms and surrogates) are all it needs.
    auto continuation = [](uint8_t b) { return (b & 0xC0) == 0x80; };
    if (lead < 0xE0) {
        if (lead >= 0xC2 && length >= 2 && continuation(bytes[1])) {
            out = static_cast<char32_t>((lead & 0x1Fu) << 6 | (bytes[1] & 0x3Fu));
            return 2;
        }
    } else if (lead < 0xF0) {
        if (length >= 3 && continuation(bytes[1]) && continuation(bytes[2])) {
            const uint32_t cp = (lead & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                out = static_cast<char32_t>(cp);
                return 3;
            }
        }
    } else if (length >= 4 && continuation(bytes[1]) && continuation(bytes[2]) &&
               continuation(bytes[3])) {
        const uint32_t cp = (lead & 0x07u) << 18 | (bytes[1] & 0x3Fu) << 12 |
                            (bytes[2] & 0x3Fu) << 6 | (bytes[3] & 0x3Fu);
        if (lead <= 0xF4 && cp >= 0x10000 && cp <= 0x10FFFF) {
            out = static_cast<char32_t>(cp);
            return 4;
        }
    }
    // Anything else (a well-formed sequence took the way above) is invalid or cut off.
    out = replacementCharacter;
    return invalidSubpart(bytes, length);
}

}  // namespace utf8
}  // namespace zaririrovi
