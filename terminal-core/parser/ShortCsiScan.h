#pragma once

// A short CSI read whole: ESC [, parameters of digits and ';' that end within the 32 bytes after
// it, and a final byte. Cursor motion, erases and SGR of up to two 256-colour forms are of this
// form; one classification of 16 bytes (two when the first 16 are all parameters) finds the
// separators and the final byte, inlined where the stream meets an ESC, where the window scan
// (SgrScan.h) is a call that classifies at least 32 bytes and the parser steps each byte.
// Colons, 24 parameters or more and longer sequences are left to the window scan.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parser/CsiSequence.h"
#include "parser/SgrScan.h"

namespace zaririrovi {

// The bytes after ESC [ the short scan reads at most, in two halves.
inline constexpr size_t shortCsiHalf = 16;
inline constexpr size_t shortCsiSpan = 2 * shortCsiHalf;
// The bytes that must be readable from ESC to read a sequence that ends within `span` bytes
// after ESC [: the span, and the 3 bytes past it that the 4-byte load of a number starting at
// its last byte reaches.
constexpr size_t shortCsiReadable(size_t span) { return 2 + span + 3; }

namespace short_csi_scan {

// One bit per byte of 16: the digits, and the parameter bytes the short form takes (digits and
// ';'). A colon is not one of them: it ends the parameters there and fails as a final byte.
struct ByteClasses {
    uint32_t parameters = 0;
    uint32_t digits = 0;
};

inline ByteClasses classify16(const uint8_t* bytes) noexcept {
    ByteClasses classes;
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    classes.digits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x)));
    classes.parameters =
        classes.digits |
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
#else
    for (unsigned i = 0; i < 16; ++i) {
        classes.digits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i] - '0') <= 9) << i;
        classes.parameters |= static_cast<uint32_t>(bytes[i] == ';') << i;
    }
    classes.parameters |= classes.digits;
#endif
    return classes;
}

}  // namespace short_csi_scan

// The bytes that must be readable from ESC for scanTwoNumbers: two numbers of three digits, the
// separator and the final byte, and the 4-byte loads that read each number.
inline constexpr size_t twoNumbersReadable = 2 + 8;

// ESC [ at `p` (2 bytes readable), compared in one load.
inline bool startsCsi(const uint8_t* p) noexcept {
    constexpr uint8_t introducer[2] = {0x1B, '['};
    uint16_t two;
    uint16_t expected;
    std::memcpy(&two, p, sizeof two);
    std::memcpy(&expected, introducer, sizeof expected);
    return two == expected;
}

// A short CSI of at most two parameters, as scanTwoNumbers reads it, with both in hand: the
// parameter count and the first two parameters (0 when absent), as the parser's record holds them
// after its final byte.
struct TwoNumbers {
    size_t length = 0;  // the bytes spanned, final byte included; 0 when declined
    uint32_t finalByte = 0;
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

// The commonest short CSIs (cursor motion and positioning, erases, one SGR attribute): at most two
// parameters of up to three digits, read by two word loads without the classification. Declines
// (length 0) anything else, which scanShortCsi then reads.
[[gnu::always_inline]] inline TwoNumbers readTwoNumbers(const uint8_t* p, size_t length) noexcept {
    using sgr_scan::digitsValue;
    using sgr_scan::leadingDigits;
    if (length < twoNumbersReadable) return {};
    const uint8_t* q = p + 2;
    uint32_t word;
    std::memcpy(&word, q, sizeof word);
    const unsigned digits = leadingDigits(word);
    if (digits == 4) return {};
    const uint8_t* end = q + digits;
    const uint32_t first = digitsValue(q, digits);
    uint32_t second = 0;
    // An empty last parameter reads as 0 and is not one; an empty one before a ';' is.
    uint32_t count = digits != 0;
    if (*end == ';') {
        q = end + 1;
        std::memcpy(&word, q, sizeof word);
        const unsigned secondDigits = leadingDigits(word);
        if (secondDigits == 4) return {};
        end = q + secondDigits;
        second = digitsValue(q, secondDigits);
        count = 1 + (secondDigits != 0);
    }
    const uint8_t finalByte = *end;
    if (static_cast<uint8_t>(finalByte - 0x40) > 0x7E - 0x40) return {};
    return {static_cast<size_t>(end - p) + 1, finalByte, count, first, second};
}

// The shortest CSI with a parameter, ESC [, one digit and a final byte (most of a run of cursor
// motions: "\x1b[3A\x1b[5C"), read from the four bytes that hold it, the first byte lowest:
// finalByte 0 when they are not one. Two of them fit one 8-byte load.
struct OneDigitCsi {
    uint32_t finalByte = 0;
    uint32_t digit = 0;
};

inline OneDigitCsi oneDigitCsi(uint32_t word) noexcept {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    const uint32_t digit = ((word >> 16) & 0xFF) - '0';
    const uint32_t finalByte = word >> 24;
    if ((word & 0xFFFF) != (0x1Bu | uint32_t{'['} << 8) || digit > 9 ||
        finalByte - 0x40 > 0x7E - 0x40) {
        return {};
    }
    return {finalByte, digit};
}

// readTwoNumbers with its answer in scanShortCsi's form: the parameters but the last stored.
[[gnu::always_inline]] inline CsiParameterScan scanTwoNumbers(const uint8_t* p, size_t length,
                                                              CsiParameters& parameters) noexcept {
    const TwoNumbers two = readTwoNumbers(p, length);
    CsiParameterScan scan;
    scan.length = two.length;
    scan.finalByte = static_cast<uint8_t>(two.finalByte);
    if (two.count == 2) {
        parameters.values[0] = static_cast<uint16_t>(two.first);
        scan.count = 1;
        scan.pending = static_cast<uint16_t>(two.second);
        scan.pendingHasDigits = true;
    } else {
        // "n;" reads as "n": one parameter either way.
        scan.pending = static_cast<uint16_t>(two.first);
        scan.pendingHasDigits = two.count != 0;
    }
    return scan;
}

// Reads the CSI at `p` (ESC [, then a digit or ';') as scanCsiParameters reads it, the values of
// the parameters ended by a separator stored in `parameters.values`. Declines (length 0): a
// final byte not within the span, anything but digits and ';' before it, a number of five digits
// or more, 24 separators or more, or fewer bytes readable than the half (or the span) it reads
// needs. A declined scan may have written values past the parser's count.
[[gnu::always_inline]] inline CsiParameterScan scanShortCsi(const uint8_t* p, size_t length,
                                                            CsiParameters& parameters) noexcept {
    using namespace short_csi_scan;
    using sgr_scan::digitsValue;
    CsiParameterScan scan;
    if (length < shortCsiReadable(shortCsiHalf)) return scan;
    const uint8_t* q = p + 2;
    ByteClasses classes = classify16(q);
    if (classes.parameters == 0xFFFFu) {
        if (length < shortCsiReadable(shortCsiSpan)) return scan;
        const ByteClasses high = classify16(q + shortCsiHalf);
        classes.parameters |= high.parameters << shortCsiHalf;
        classes.digits |= high.digits << shortCsiHalf;
    }
    // All 32 parameter bytes: no final byte within the span (the count is then 32).
    const auto end = static_cast<unsigned>(std::countr_zero(~classes.parameters));
    if (end >= shortCsiSpan) return scan;
    const uint8_t finalByte = q[end];
    const uint32_t inside = (1u << end) - 1;
    const uint32_t digits = classes.digits & inside;
    // Digits that begin runs of two, four and five.
    const uint32_t twoDigits = digits & (digits >> 1);
    const uint32_t fiveDigits = twoDigits & (twoDigits >> 2) & (digits >> 4);
    if (static_cast<uint8_t>(finalByte - 0x40) > 0x7E - 0x40 || fiveDigits != 0) return scan;
    unsigned start = 0;
    uint8_t count = 0;
    for (uint32_t rest = classes.parameters & ~classes.digits & inside; rest != 0;
         rest &= rest - 1) {
        // The parser drops a sequence of 24 stored parameters; the window scan says so.
        if (count == CsiParameters::kMaxCount - 1) [[unlikely]] return scan;
        const auto at = static_cast<unsigned>(std::countr_zero(rest));
        parameters.values[count++] = digitsValue(q + start, at - start);
        start = at + 1;
    }
    scan.length = 2 + end + 1;
    scan.finalByte = finalByte;
    scan.count = count;
    // An empty last parameter reads as 0 and is not one.
    scan.pending = digitsValue(q + start, end - start);
    scan.pendingHasDigits = end > start;
    return scan;
}

}  // namespace zaririrovi
