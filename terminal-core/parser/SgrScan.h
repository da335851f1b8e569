#pragma once

// A whole CSI with plain parameters read in one go: ESC [, parameters of digits, ';' and ':',
// and a final byte, classified 16 bytes at a time and converted without a branch per byte.
// Colour-dense output is mostly SGR sequences of this form, full-screen redraws cursor motion
// and erases; the parser's byte steps would take each digit on its own. Anything else (a longer
// number, intermediates, a private marker, a sequence the buffer cuts off) is left to the
// parser, whose result the scan equals wherever it answers.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parser/CsiSequence.h"

namespace zaririrovi {

namespace sgr_scan {

// One bit per byte of 16 (bit i for byte i): the bytes that are parameter bytes (digits, ';'
// and ':'), the digits, and the colons.
struct ByteClasses {
    uint32_t parameters = 0;
    uint32_t digits = 0;
    uint32_t colons = 0;
};

inline ByteClasses classify16(const uint8_t* bytes) noexcept {
    ByteClasses classes;
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    // Digits become 0-9, ':' 10 and ';' 11; an unsigned minimum tells the ranges apart.
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    classes.parameters = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(11)), x)));
    classes.digits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x)));
    classes.colons =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
#else
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned x = static_cast<uint8_t>(bytes[i] - '0');
        classes.parameters |= static_cast<uint32_t>(x <= 11) << i;
        classes.digits |= static_cast<uint32_t>(x <= 9) << i;
        classes.colons |= static_cast<uint32_t>(x == 10) << i;
    }
#endif
    return classes;
}

// The value of 0 to 4 decimal digits at `digits` (4 bytes readable).
inline uint16_t digitsValue(const uint8_t* digits, unsigned length) noexcept {
    uint32_t word;
    std::memcpy(&word, digits, sizeof word);
    // The digits moved to the top of the word, the most significant first; the rest shifted out.
    const uint64_t aligned = (uint64_t{word - 0x30303030u} << (8 * (4 - length))) & 0xFFFFFFFFull;
    const uint64_t pairs = (aligned * 10 + (aligned >> 8)) & 0x00FF00FFull;
    return static_cast<uint16_t>((pairs & 0xFF) * 100 + (pairs >> 16));
}

// The count of digits that `word`'s bytes begin with (from its lowest byte; 4 when all are).
// Exact up to the first byte that is not a digit: no borrow or carry reaches it from below.
inline unsigned leadingDigits(uint32_t word) noexcept {
    const uint32_t notDigits = (word | (word - 0x30303030u) | (word + 0x46464646u)) & 0x80808080u;
    return notDigits == 0 ? 4 : static_cast<unsigned>(std::countr_zero(notDigits)) / 8;
}

}  // namespace sgr_scan

// How far the scan looks for the final byte: enough for an attribute and two truecolour forms.
inline constexpr size_t sgrScanWindow = 48;

// What the scan read of a CSI's parameters, as the parser's steps hold them when its final byte
// arrives: the parameters ended by a separator, and the one still being read.
struct CsiParameterScan {
    size_t length = 0;  // the bytes spanned, final byte included; 0 when declined
    uint8_t finalByte = 0;
    uint8_t count = 0;  // the parameters ended by a separator (their values are stored)
    uint32_t colonBits = 0;
    uint16_t pending = 0;
    bool pendingHasDigits = false;
};

namespace sgr_scan {

// Stores the values of the parameters that `separators` end (the parser skips separators once
// 24 parameters are stored), counting them and their colons in `scan`; returns where the
// parameter after the last separator begins.
template <bool WithColons>
inline size_t storeSeparated(const uint8_t* q, uint64_t separators, uint64_t colons,
                             CsiParameters& parameters, CsiParameterScan& scan) noexcept {
    size_t start = 0;
    uint8_t count = 0;
    uint32_t colonBits = 0;
    for (uint64_t rest = separators; rest != 0; rest &= rest - 1) {
        const auto at = static_cast<size_t>(std::countr_zero(rest));
        if (count < CsiParameters::kMaxCount) {
            parameters.values[count] = digitsValue(q + start, static_cast<unsigned>(at - start));
            if constexpr (WithColons) {
                colonBits |= static_cast<uint32_t>((colons >> at) & 1u) << count;
            }
            ++count;
        }
        start = at + 1;
    }
    scan.count = count;
    scan.colonBits = colonBits;
    return start;
}

}  // namespace sgr_scan

// Reads the parameters of the CSI at `p` (ESC [, then a digit or ';') up to its final byte
// (0x40-0x7E). The values of the parameters ended by a separator go to `parameters.values`, as
// the parser's steps store them; its count and separator bits are left to the caller. Declines
// (length 0): no final byte right after parameters that end within the window, a number of five
// digits or more, or fewer bytes readable than the window and 6.
inline CsiParameterScan scanCsiParameters(const uint8_t* p, size_t length,
                                          CsiParameters& parameters) noexcept {
    using namespace sgr_scan;
    constexpr size_t introducer = 2;
    CsiParameterScan scan;
    // The window, its final byte, and the 3 bytes a number's load may reach past that.
    if (length < introducer + sgrScanWindow + 4) return scan;
    const uint8_t* q = p + introducer;
    uint64_t parameterBytes = 0;
    uint64_t digits = 0;
    uint64_t colons = 0;
    const auto classifyAt = [&](size_t at) {
        const ByteClasses classes = classify16(q + at);
        parameterBytes |= uint64_t{classes.parameters} << at;
        digits |= uint64_t{classes.digits} << at;
        colons |= uint64_t{classes.colons} << at;
    };
    classifyAt(0);
    classifyAt(16);
    // Only two truecolour forms and more reach the last 16 bytes.
    if (static_cast<uint32_t>(parameterBytes) == 0xFFFFFFFFu) classifyAt(32);
    const auto end = static_cast<size_t>(std::countr_zero(~parameterBytes));
    if (end > sgrScanWindow || q[end] < 0x40 || q[end] > 0x7E) return scan;
    const uint64_t inside = (uint64_t{1} << end) - 1;
    const uint64_t separators = parameterBytes & ~digits & inside;
    digits &= inside;
    if ((digits & (digits >> 1) & (digits >> 2) & (digits >> 3) & (digits >> 4)) != 0) return scan;

    const size_t start = (colons & inside) == 0
                             ? storeSeparated<false>(q, separators, 0, parameters, scan)
                             : storeSeparated<true>(q, separators, colons, parameters, scan);
    scan.length = introducer + end + 1;
    scan.finalByte = q[end];
    scan.pendingHasDigits = end > start;
    scan.pending = scan.pendingHasDigits
                       ? digitsValue(q + start, static_cast<unsigned>(end - start))
                       : uint16_t{0};
    return scan;
}

// Completes scanned parameters as the parser completes them at the final byte: false (and the
// parameters not completed) when 24 were stored, which drops the sequence.
inline bool completeScannedParameters(const CsiParameterScan& scan,
                                      CsiParameters& parameters) noexcept {
    if (scan.count >= CsiParameters::kMaxCount) return false;
    parameters.count = scan.count;
    parameters.colonBits = scan.colonBits;
    if (scan.pendingHasDigits) parameters.values[parameters.count++] = scan.pending;
    return true;
}

}  // namespace zaririrovi
