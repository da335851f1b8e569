/*
 * Holds the tables that drive Utf8Decoder::step and finds the cut-off sequence at the end of a
 * buffer.
 */
#include "unicode/Utf8Decoder.h"

namespace zaririrovi {

namespace {
// Class numbers double as shift counts: step() masks a lead byte with 0xFF >> class, so E2 in
// class 3 gives E2 & 1F = 2. Renumbering would corrupt code points. Continuation bytes have three
// classes because E0, ED, F0 and F4 limit the second byte.
constexpr std::array<uint8_t, 256> makeByteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        uint8_t c = 0;
        if (b <= 0x7F) c = 0;
        else if (b <= 0x8F) c = 1;
        else if (b <= 0x9F) c = 9;
        else if (b <= 0xBF) c = 7;
        else if (b <= 0xC1) c = 8;
        else if (b <= 0xDF) c = 2;
        else if (b == 0xE0) c = 10;
        else if (b == 0xED) c = 4;
        else if (b <= 0xEF) c = 3;
        else if (b == 0xF0) c = 11;
        else if (b <= 0xF3) c = 6;
        else if (b == 0xF4) c = 5;
        else c = 8;
        classes[static_cast<size_t>(b)] = c;
    }
    return classes;
}
}  // namespace

// The table below is indexed by state + class. Its reject row leads only to 12, so a rejected
// decoder stays there until reset().
const std::array<uint8_t, 256> Utf8Decoder::byteClass = makeByteClasses();

// Rows: accept, reject, 1 more, 2 more, after E0, after ED, after F0, 3 more, after F4.
const std::array<uint8_t, 108> Utf8Decoder::transition = {
    0,  12, 24, 36, 60, 96, 84, 12, 12, 12, 48, 72,  //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  //
    12, 0,  12, 12, 12, 12, 12, 0,  12, 0,  12, 12,  //
    12, 24, 12, 12, 12, 12, 12, 24, 12, 24, 12, 12,  //
    12, 12, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12,  //
    12, 24, 12, 12, 12, 12, 12, 12, 12, 24, 12, 12,  //
    12, 12, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12,  //
    12, 36, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12,  //
    12, 36, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  //
};

namespace utf8 {

size_t invalidSubpart(const uint8_t* bytes, size_t length) {
    return maximalSubpart(bytes, length);
}

size_t incompleteTail(const uint8_t* bytes, size_t length) {
    size_t lookBack = length < 4 ? length : 4;
    for (size_t k = 1; k <= lookBack; ++k) {
        uint8_t b = bytes[length - k];
        if (b >= 0x80 && b <= 0xBF) continue;  // continuation byte: keep looking
        size_t need = sequenceLength(b);
        // Not a lead byte, or its sequence is already complete: C3 80 80 reaches C3 at k = 3 with
        // need = 2.
        if (need == 0 || k >= need) return 0;
        // F0 80 gives 0, since 80 cannot follow F0 and the valid prefix is 1 byte, not 2.
        return maximalSubpart(bytes + length - k, k) == k ? k : 0;
    }
    return 0;
}

}  // namespace utf8
}  // namespace zaririrovi
