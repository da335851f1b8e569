#include "mlkem/Polynomial.h"

namespace VarekSecurity::lattice {

namespace {

constexpr std::uint16_t multiply(std::uint32_t a, std::uint32_t b) {
    // Division by a constant compiles to a multiplication: no data-dependent timing.
    return static_cast<std::uint16_t>(a * b % modulus);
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

constexpr std::array<std::uint16_t, 128> zetas = [] {
    std::array<std::uint16_t, 128> table{};
    for (std::uint32_t i = 0; i < 128; ++i) table[i] = static_cast<std::uint16_t>(power(root, bitReverse7(i)));
    return table;
}();

constexpr std::array<std::uint16_t, 128> gammas = [] {
    std::array<std::uint16_t, 128> table{};
    for (std::uint32_t i = 0; i < 128; ++i) {
        table[i] = static_cast<std::uint16_t>(power(root, 2 * bitReverse7(i) + 1));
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
    auto& f = polynomial.coefficients;
    std::size_t index = 1;
    for (std::size_t length = 128; length >= 2; length /= 2) {
        for (std::size_t start = 0; start < coefficientCount; start += 2 * length) {
            const auto zeta = zetas[index++];
            for (std::size_t j = start; j < start + length; ++j) {
                const auto t = multiply(zeta, f[j + length]);
                f[j + length] = reduceOnce(f[j] - t + modulus);
                f[j] = reduceOnce(f[j] + t);
            }
        }
    }
}

void inverseNtt(Polynomial& polynomial) {
    auto& f = polynomial.coefficients;
    std::size_t index = 127;
    for (std::size_t length = 2; length <= 128; length *= 2) {
        for (std::size_t start = 0; start < coefficientCount; start += 2 * length) {
            const auto zeta = zetas[index--];
            for (std::size_t j = start; j < start + length; ++j) {
                const auto t = f[j];
                f[j] = reduceOnce(t + f[j + length]);
                f[j + length] = multiply(zeta, reduceOnce(f[j + length] - t + modulus));
            }
        }
    }
    for (auto& coefficient : f) coefficient = multiply(coefficient, inverseOf128);
}

void multiplyAccumulate(Polynomial& target, const Polynomial& first, const Polynomial& second) {
    const auto& a = first.coefficients;
    const auto& b = second.coefficients;
    auto& c = target.coefficients;
    for (std::size_t i = 0; i < 128; ++i) {
        const std::uint32_t a0 = a[2 * i], a1 = a[2 * i + 1], b0 = b[2 * i], b1 = b[2 * i + 1];
        const std::uint32_t even = a0 * b0 + static_cast<std::uint32_t>(multiply(a1, b1)) * gammas[i];
        const std::uint32_t odd = a0 * b1 + a1 * b0;
        c[2 * i] = static_cast<std::uint16_t>((c[2 * i] + even) % modulus);
        c[2 * i + 1] = static_cast<std::uint16_t>((c[2 * i + 1] + odd) % modulus);
    }
}

}  // namespace VarekSecurity::lattice
