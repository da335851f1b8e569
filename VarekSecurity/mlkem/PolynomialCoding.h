#pragma once

#include <cstdint>
#include <span>

#include "VarekSecurity/mlkem/Polynomial.h"

namespace VarekSecurity::lattice {

// Bytes of a polynomial whose coefficients have `bits` bits each: 32 × bits.
constexpr std::size_t encodedLength(unsigned bits) {
    return 32 * bits;
}

// ByteEncode and ByteDecode of FIPS 203 (algorithms 5 and 6): coefficients of `bits` bits, least
// significant bit first. Decoding 12-bit coefficients reduces them modulo q.
void byteEncode(const Polynomial& polynomial, unsigned bits, std::span<std::uint8_t> output);
Polynomial byteDecode(std::span<const std::uint8_t> input, unsigned bits);

// Whether 12-bit encoded coefficients are all below q (the encapsulation key's modulus check).
bool isCanonical12(std::span<const std::uint8_t> input);

// Compress and Decompress of FIPS 203 (4.7, 4.8), applied to every coefficient in place.
void compress(Polynomial& polynomial, unsigned bits);
void decompress(Polynomial& polynomial, unsigned bits);

}  // namespace VarekSecurity::lattice
