#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace VarekSecurity {

// Comparison and selection of byte strings in time that depends only on their lengths, never on
// their contents: for authentication data, secrets and key material.
struct ConstantTime {
    // True when both have the same length and the same bytes. Lengths are not secret: different
    // lengths give false at once; otherwise every byte is visited.
    static bool equal(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);
    // The same for texts (tokens), byte by byte.
    static bool equal(std::string_view first, std::string_view second);

    // Writes ifTrue into output when condition holds, ifFalse otherwise, reading both in full.
    // All three must have the same length.
    static void select(bool condition, std::span<const std::uint8_t> ifTrue,
                       std::span<const std::uint8_t> ifFalse, std::span<std::uint8_t> output);
};

}  // namespace VarekSecurity
