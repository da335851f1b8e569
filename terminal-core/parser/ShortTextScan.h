#pragma once

// A scalar first look at the next few bytes of plain text. Text between control sequences is
// mostly a handful of bytes; a word at a time finds where it ends without the set-up of a
// dispatched vector scan.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zaririrovi {

static_assert(std::endian::native == std::endian::little, "the word scan reads bytes low first");

// How far the first look reaches; longer text is left to the vector scans.
inline constexpr size_t shortTextLookahead = 16;

// The high bit of each byte of `word` outside 0x20-0x7E. Exact for the lowest such byte; bytes
// above it may be flagged wrongly (borrows and carries only move upward).
constexpr uint64_t nonPrintableBytes(uint64_t word) noexcept {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    const uint64_t belowSpace = (word - 0x20 * ones) & ~word;
    const uint64_t delOrAbove = word + ones;
    return (belowSpace | delOrAbove | word) & highs;
}

// The high bits of the bytes of `flags` (the only bits it may have) as the low eight bits of
// the result, byte i to bit i: each partial product of the multiplication lands on its own bit.
constexpr uint64_t byteFlags(uint64_t flags) noexcept {
    return ((flags >> 7) * 0x0102040810204080ull) >> 56;
}

// The count of leading printable ASCII bytes (0x20-0x7E) among the first
// min(length, shortTextLookahead) bytes.
inline size_t printableAsciiPrefix(const uint8_t* bytes, size_t length) noexcept {
    static_assert(shortTextLookahead == 16);
    if (length >= shortTextLookahead) {
        // Both words at once, their flags gathered into one bit per byte above a stop bit at 16,
        // so that where the text ends is counted without a branch.
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&second, bytes + 8, sizeof second);
        const uint64_t stops = byteFlags(nonPrintableBytes(first)) |
                               byteFlags(nonPrintableBytes(second)) << 8 | uint64_t{1} << 16;
        return static_cast<size_t>(std::countr_zero(stops));
    }
    const size_t end = length;
    size_t k = 0;
    for (; k + 8 <= end; k += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + k, sizeof word);
        if (const uint64_t stops = nonPrintableBytes(word); stops != 0) {
            return k + static_cast<size_t>(std::countr_zero(stops)) / 8;
        }
    }
    for (; k < end; ++k) {
        if (bytes[k] < 0x20 || bytes[k] >= 0x7F) return k;
    }
    return k;
}

}  // namespace zaririrovi
