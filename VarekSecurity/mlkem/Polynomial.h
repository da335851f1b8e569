#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace VarekSecurity::lattice {

// The ring of ML-KEM (FIPS 203): polynomials of 256 coefficients modulo q = 3329.
// Invariant: every coefficient is fully reduced (0 ... q - 1). No function branches on a
// coefficient's value, so secret polynomials take time independent of their contents.
constexpr std::int32_t modulus = 3329;
constexpr std::size_t coefficientCount = 256;

struct Polynomial {
    std::array<std::uint16_t, coefficientCount> coefficients{};
};

// x in 0 ... 2q - 1 reduced to 0 ... q - 1 without a branch.
inline std::uint16_t reduceOnce(std::int32_t x) {
    const std::int32_t y = x - modulus;
    return static_cast<std::uint16_t>(y + ((y >> 31) & modulus));
}

void add(Polynomial& target, const Polynomial& other);
void subtract(Polynomial& target, const Polynomial& other);

// The number-theoretic transform and its inverse (FIPS 203, algorithms 9 and 10), in place.
void ntt(Polynomial& polynomial);
void inverseNtt(Polynomial& polynomial);

// The sum of first[i] × second[i] in the transform domain (FIPS 203, algorithms 11 and 12),
// for up to maxProductTerms pairs.
constexpr std::size_t maxProductTerms = 4;
Polynomial multiplySum(std::span<const Polynomial* const> first,
                       std::span<const Polynomial* const> second);

}  // namespace VarekSecurity::lattice
