#include "mlkem/PolynomialCoding.h"

namespace VarekSecurity::lattice {

void byteEncode(const Polynomial& polynomial, unsigned bits, std::span<std::uint8_t> output) {
    std::uint64_t buffer = 0;
    unsigned buffered = 0;
    std::size_t written = 0;
    for (const auto coefficient : polynomial.coefficients) {
        buffer |= static_cast<std::uint64_t>(coefficient) << buffered;
        buffered += bits;
        while (buffered >= 8) {
            output[written++] = static_cast<std::uint8_t>(buffer);
            buffer >>= 8;
            buffered -= 8;
        }
    }
}

Polynomial byteDecode(std::span<const std::uint8_t> input, unsigned bits) {
    Polynomial polynomial;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::uint64_t buffer = 0;
    unsigned buffered = 0;
    std::size_t read = 0;
    for (auto& coefficient : polynomial.coefficients) {
        while (buffered < bits) {
            buffer |= static_cast<std::uint64_t>(input[read++]) << buffered;
            buffered += 8;
        }
        const auto value = static_cast<std::int32_t>(buffer & mask);
        coefficient = bits == 12 ? reduceOnce(value) : static_cast<std::uint16_t>(value);
        buffer >>= bits;
        buffered -= bits;
    }
    return polynomial;
}

bool isCanonical12(std::span<const std::uint8_t> input) {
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
        const std::uint32_t scaled = (static_cast<std::uint32_t>(coefficient) << bits) + modulus / 2;
        coefficient = static_cast<std::uint16_t>(scaled / modulus & mask);
    }
}

void decompress(Polynomial& polynomial, unsigned bits) {
    for (auto& coefficient : polynomial.coefficients) {
        // round(q / 2^bits × y)
        coefficient = static_cast<std::uint16_t>(
            (static_cast<std::uint32_t>(coefficient) * modulus + (std::uint32_t{1} << (bits - 1))) >> bits);
    }
}

}  // namespace VarekSecurity::lattice
