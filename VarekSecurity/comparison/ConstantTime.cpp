/*
 * Compares and selects byte strings without branching on their contents. The text overload of
 * equal forwards to the byte one, which gathers all differences into one word and tests it only at
 * the end; select blends its two inputs through a mask.
 */
#include "VarekSecurity/comparison/ConstantTime.h"

#include <cstring>
#include <stdexcept>

namespace VarekSecurity {

namespace {

// Must stay a multiple of 8, since the inner loop of equal covers a block in 64-bit words.
constexpr std::size_t blockLength = 32;

// Copying through memcpy allows any alignment, which a pointer cast would not.
template <typename Word>
Word load(const std::uint8_t* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

bool ConstantTime::equal(std::string_view first, std::string_view second) {
    return equal(std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()),
                 std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()));
}

bool ConstantTime::equal(std::span<const std::uint8_t> first,
                         std::span<const std::uint8_t> second) {
    if (first.size() != second.size()) return false;
    if (first.empty()) return true;
    const auto* a = first.data();
    const auto* b = second.data();
    const auto length = first.size();
    std::size_t offset = 0;
    std::uint64_t difference = 0;
    // Differences are only ORed in, with no early exit. For 45 bytes, one block covers 32, three
    // 4-byte words reach 44 and the last loop takes the final byte.
    for (; length - offset >= blockLength; offset += blockLength) {
        for (std::size_t word = 0; word < blockLength; word += sizeof(std::uint64_t)) {
            difference |=
                load<std::uint64_t>(a + offset + word) ^ load<std::uint64_t>(b + offset + word);
        }
    }
    for (; length - offset >= sizeof(std::uint32_t); offset += sizeof(std::uint32_t)) {
        difference |= load<std::uint32_t>(a + offset) ^ load<std::uint32_t>(b + offset);
    }
    for (; offset < length; ++offset)
        difference |= static_cast<std::uint8_t>(a[offset] ^ b[offset]);
    return difference == 0;
}

void ConstantTime::select(bool condition, std::span<const std::uint8_t> ifTrue,
                          std::span<const std::uint8_t> ifFalse, std::span<std::uint8_t> output) {
    // Checked before any write, so a mismatch leaves output untouched.
    if (ifTrue.size() != ifFalse.size() || output.size() != ifTrue.size()) {
        throw std::invalid_argument("ConstantTime::select needs three spans of one length");
    }
    // True becomes 1, then 0xFF after negation, and keeps ifTrue; false stays 0, and its
    // complement keeps ifFalse.
    auto mask = static_cast<std::uint8_t>(-static_cast<std::uint8_t>(condition));
    // Hides the mask's origin from the optimiser, which could otherwise turn it into a branch.
    __asm__("" : "+r"(mask));
    for (std::size_t index = 0; index < output.size(); ++index) {
        output[index] = static_cast<std::uint8_t>(
            (ifTrue[index] & mask) | (ifFalse[index] & static_cast<std::uint8_t>(~mask)));
    }
}

}  // namespace VarekSecurity
