/*
 * Packs the 256 coefficients of a polynomial into bytes and back, and rounds coefficients to fewer
 * bits or scales them up again. For a lossy round trip, compress comes before byteEncode and
 * decompress after byteDecode. The public coding functions turn a run-time width into a template
 * argument and throw for a width they do not list. isCanonical12 works on the raw bytes because
 * decoding at 12 bits reduces the values and so hides whether they were below q.
 */
#include "VarekSecurity/mlkem/PolynomialCoding.h"

#include <stdexcept>

namespace VarekSecurity::lattice {

namespace {

// Coefficient widths are compile-time constants here, so the bit shuffling unrolls.
template <unsigned bits>
void encodeBits(const Polynomial& polynomial, std::span<std::uint8_t> output) {
    // New bits enter above those still waiting, and bytes leave from the low end. Coefficients
    // must already be below 2^bits: nothing masks them, so a larger one would spill into its
    // neighbour.
    std::uint64_t buffer = 0;
    unsigned buffered = 0;
    std::size_t written = 0;
    for (const auto coefficient : polynomial.coefficients) {
        buffer |= static_cast<std::uint64_t>(coefficient) << buffered;
        buffered += bits;
        // At 10 bits, four coefficients fill exactly five bytes. Since 256 × bits is a multiple of
        // 8, the buffer ends empty and needs no final flush.
        while (buffered >= 8) {
            output[written++] = static_cast<std::uint8_t>(buffer);
            buffer >>= 8;
            buffered -= 8;
        }
    }
}

// The input must hold at least 32 × bits bytes.
template <unsigned bits>
Polynomial decodeBits(std::span<const std::uint8_t> input) {
    Polynomial polynomial;
    if constexpr (bits == 12) {
        // Two coefficients in every three bytes, each reduced modulo q.
        for (std::size_t i = 0; i < coefficientCount / 2; ++i) {
            const std::int32_t b0 = input[3 * i], b1 = input[3 * i + 1], b2 = input[3 * i + 2];
            // A 12-bit value is at most 4095, less than 2q = 6658, so one conditional subtraction
            // is enough: 3329 becomes 0 and 4095 becomes 766.
            polynomial.coefficients[2 * i] = reduceOnce(b0 | (b1 & 0x0f) << 8);
            polynomial.coefficients[2 * i + 1] = reduceOnce(b1 >> 4 | b2 << 4);
        }
        return polynomial;
    }
    constexpr std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::uint64_t buffer = 0;
    unsigned buffered = 0;
    std::size_t read = 0;
    for (auto& coefficient : polynomial.coefficients) {
        // At 10 bits the first coefficient takes two bytes and leaves 6 bits over, so each of the
        // next three needs just one more byte.
        while (buffered < bits) {
            buffer |= static_cast<std::uint64_t>(input[read++]) << buffered;
            buffered += 8;
        }
        coefficient = static_cast<std::uint16_t>(buffer & mask);
        buffer >>= bits;
        buffered -= bits;
    }
    return polynomial;
}

}  // namespace

void byteEncode(const Polynomial& polynomial, unsigned bits, std::span<std::uint8_t> output) {
    switch (bits) {
        case 1:
            return encodeBits<1>(polynomial, output);
        case 4:
            return encodeBits<4>(polynomial, output);
        case 10:
            return encodeBits<10>(polynomial, output);
        case 12:
            return encodeBits<12>(polynomial, output);
    }
    throw std::invalid_argument("ML-KEM-768 encodes 1, 4, 10 or 12 bits per coefficient");
}

Polynomial byteDecode(std::span<const std::uint8_t> input, unsigned bits) {
    switch (bits) {
        case 1:
            return decodeBits<1>(input);
        case 4:
            return decodeBits<4>(input);
        case 10:
            return decodeBits<10>(input);
        case 12:
            return decodeBits<12>(input);
    }
    throw std::invalid_argument("ML-KEM-768 decodes 1, 4, 10 or 12 bits per coefficient");
}

bool isCanonical12(std::span<const std::uint8_t> input) {
    // Bytes after the last full group of three are not examined, and an empty input passes.
    for (std::size_t offset = 0; offset + 3 <= input.size(); offset += 3) {
        const unsigned first = input[offset] | (input[offset + 1] & 0x0f) << 8;
        const unsigned second = input[offset + 1] >> 4 | input[offset + 2] << 4;
        if (first >= modulus || second >= modulus) return false;
    }
    return true;
}

void compress(Polynomial& polynomial, unsigned bits) {
    const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
    for (auto& coefficient : polynomial.coefficients) {
        // round(2^bits / q × x) mod 2^bits; the division by a constant has no data-dependent time.
        const std::uint32_t scaled =
            (static_cast<std::uint32_t>(coefficient) << bits) + modulus / 2;
        // The mask wraps values close to q round to 0: at 4 bits, 3328 gives (53248 + 1664) / 3329
        // = 16, and 16 & 15 is 0. At 1 bit, 833 to 2496 become 1 and all others 0.
        coefficient = static_cast<std::uint16_t>(scaled / modulus & mask);
    }
}

// Expects coefficients below 2^bits and a width of at least 1; results then stay below q. At 1
// bit, 1 becomes (3329 + 1) >> 1 = 1665, about half of q; at 10 bits, the largest input 1023
// becomes 3326.
void decompress(Polynomial& polynomial, unsigned bits) {
    for (auto& coefficient : polynomial.coefficients) {
        // round(q / 2^bits × y)
        coefficient =
            static_cast<std::uint16_t>((static_cast<std::uint32_t>(coefficient) * modulus +
                                        (std::uint32_t{1} << (bits - 1))) >>
                                       bits);
    }
}

}  // namespace VarekSecurity::lattice
