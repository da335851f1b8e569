#include "VarekSecurity/mlkem/Polynomial.h"

#include <algorithm>
#include <stdexcept>

namespace VarekSecurity::lattice {

namespace {

// Montgomery reduction with R = 2^16: x × R^-1 modulo q for |x| < q × 2^15, in -q + 1 ... q - 1.
// Only 32-bit multiplications and shifts, so the loops below vectorise and take constant time.
constexpr std::int32_t inverseOfModulus = -3327;  // q^-1 modulo 2^16, as a signed 16-bit value
constexpr std::int32_t montgomeryReduce(std::int32_t x) {
    const auto t = static_cast<std::int16_t>(static_cast<std::int16_t>(x) * inverseOfModulus);
    return (x - static_cast<std::int32_t>(t) * modulus) >> 16;
}

// -q < x < q to 0 ... q - 1.
constexpr std::uint16_t canonical(std::int32_t x) {
    return static_cast<std::uint16_t>(x + ((x >> 31) & modulus));
}

// R^2 modulo q: a second Montgomery step by it undoes the factor R^-1 of the first.
constexpr std::int32_t montgomerySquare = 1353;

// x modulo q, in 0 ... q - 1, for |x| < q × 2^15.
constexpr std::uint16_t reduce(std::int32_t x) {
    return canonical(montgomeryReduce(montgomeryReduce(x) * montgomerySquare));
}

// A value congruent to x modulo q within ±q/2, for |x| < 2^14 (Barrett reduction).
constexpr std::int32_t barrettReduce(std::int32_t x) {
    constexpr std::int32_t multiplier = ((1 << 26) + modulus / 2) / modulus;
    const std::int32_t quotient = (x * multiplier + (1 << 25)) >> 26;
    return x - quotient * modulus;
}

// a × b modulo q, where b is a constant given in Montgomery form (b × R modulo q).
constexpr std::uint16_t multiplyMontgomery(std::int32_t a, std::int32_t bTimesR) {
    return canonical(montgomeryReduce(a * bTimesR));
}

constexpr std::uint32_t power(std::uint32_t base, std::uint32_t exponent) {
    std::uint32_t result = 1;
    for (; exponent > 0; --exponent) result = result * base % modulus;
    return result;
}

constexpr std::uint32_t bitReverse7(std::uint32_t value) {
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < 7; ++bit) reversed |= ((value >> bit) & 1) << (6 - bit);
    return reversed;
}

// 17 is the primitive 256th root of unity modulo q.
constexpr std::uint32_t root = 17;
// 128^-1 modulo q, the scale of the inverse transform.
constexpr std::uint32_t inverseOf128 = 3303;

constexpr std::uint32_t montgomeryFactor = (1u << 16) % modulus;

// The powers of the root in bit-reversed order, in Montgomery form.
constexpr std::array<std::int32_t, 128> zetas = [] {
    std::array<std::int32_t, 128> table{};
    for (std::uint32_t i = 0; i < 128; ++i) {
        table[i] =
            static_cast<std::int32_t>(power(root, bitReverse7(i)) * montgomeryFactor % modulus);
    }
    return table;
}();

// The roots of the degree-two factors, in Montgomery form.
constexpr std::array<std::int32_t, 128> gammas = [] {
    std::array<std::int32_t, 128> table{};
    for (std::uint32_t i = 0; i < 128; ++i) {
        table[i] = static_cast<std::int32_t>(power(root, 2 * bitReverse7(i) + 1) *
                                             montgomeryFactor % modulus);
    }
    return table;
}();

}  // namespace

void add(Polynomial& target, const Polynomial& other) {
    for (std::size_t i = 0; i < coefficientCount; ++i) {
        target.coefficients[i] = reduceOnce(target.coefficients[i] + other.coefficients[i]);
    }
}

void subtract(Polynomial& target, const Polynomial& other) {
    for (std::size_t i = 0; i < coefficientCount; ++i) {
        target.coefficients[i] =
            reduceOnce(target.coefficients[i] - other.coefficients[i] + modulus);
    }
}

void ntt(Polynomial& polynomial) {
    // Lazy reduction: each level moves a value by less than q, so after the seven levels every
    // value lies within ±8q and one reduction at the end suffices.
    std::array<std::int32_t, coefficientCount> f;
    std::copy(polynomial.coefficients.begin(), polynomial.coefficients.end(), f.begin());
    std::size_t index = 1;
    for (std::size_t length = 128; length >= 2; length /= 2) {
        for (std::size_t start = 0; start < coefficientCount; start += 2 * length) {
            const auto zeta = zetas[index++];
            for (std::size_t j = start; j < start + length; ++j) {
                const auto t = montgomeryReduce(f[j + length] * zeta);
                f[j + length] = f[j] - t;
                f[j] = f[j] + t;
            }
        }
    }
    for (std::size_t i = 0; i < coefficientCount; ++i) polynomial.coefficients[i] = reduce(f[i]);
}

void inverseNtt(Polynomial& polynomial) {
    // Every value stays within ±q: sums are brought back by Barrett reduction, differences go
    // through a Montgomery multiplication.
    std::array<std::int32_t, coefficientCount> f;
    std::copy(polynomial.coefficients.begin(), polynomial.coefficients.end(), f.begin());
    std::size_t index = 127;
    for (std::size_t length = 2; length <= 128; length *= 2) {
        for (std::size_t start = 0; start < coefficientCount; start += 2 * length) {
            const auto zeta = zetas[index--];
            for (std::size_t j = start; j < start + length; ++j) {
                const auto t = f[j];
                f[j] = barrettReduce(t + f[j + length]);
                f[j + length] = montgomeryReduce((f[j + length] - t) * zeta);
            }
        }
    }
    constexpr auto scale = static_cast<std::int32_t>(inverseOf128 * montgomeryFactor % modulus);
    for (std::size_t i = 0; i < coefficientCount; ++i) {
        polynomial.coefficients[i] = canonical(montgomeryReduce(f[i] * scale));
    }
}

Polynomial multiplySum(std::span<const Polynomial* const> first,
                       std::span<const Polynomial* const> second) {
    if (first.size() != second.size() || first.size() > maxProductTerms) {
        throw std::invalid_argument(
            "multiplySum takes two lists of one length up to maxProductTerms");
    }
    // Sums of products are reduced once at the end: each term moves a sum by less than 2q^2,
    // so maxProductTerms of them stay inside the range reduce() takes.
    std::array<std::int32_t, coefficientCount> sums{};
    for (std::size_t term = 0; term < first.size(); ++term) {
        const auto& a = first[term]->coefficients;
        const auto& b = second[term]->coefficients;
        for (std::size_t i = 0; i < 128; ++i) {
            const std::int32_t a0 = a[2 * i], a1 = a[2 * i + 1], b0 = b[2 * i], b1 = b[2 * i + 1];
            sums[2 * i] += a0 * b0 + montgomeryReduce(a1 * b1) * gammas[i];
            sums[2 * i + 1] += a0 * b1 + a1 * b0;
        }
    }
    Polynomial result;
    for (std::size_t i = 0; i < coefficientCount; ++i) result.coefficients[i] = reduce(sums[i]);
    return result;
}

}  // namespace VarekSecurity::lattice
