#pragma once

#include <cstdint>
#include <span>

#include "VarekSecurity/mlkem/Polynomial.h"

namespace VarekSecurity::lattice {

// SampleNTT of FIPS 203 (algorithm 7): a uniform polynomial in the transform domain from
// SHAKE128(seed ‖ first ‖ second), by rejection of 12-bit values not below q.
Polynomial sampleNtt(std::span<const std::uint8_t, 32> seed, std::uint8_t first,
                     std::uint8_t second);

// SamplePolyCBD with η = 2 of FIPS 203 (algorithm 8) on PRF(seed, nonce) = SHAKE256(seed ‖ nonce)
// of 128 bytes: small noise polynomials.
Polynomial sampleNoise(std::span<const std::uint8_t, 32> seed, std::uint8_t nonce);

}  // namespace VarekSecurity::lattice
