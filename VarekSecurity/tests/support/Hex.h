/*
 * Converts between bytes and hexadecimal text, two digits to a byte with the high half first, and
 * copies text into bytes unchanged.
 */
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VarekSecurity::Testing {

inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
    // Checked before halving the length, which would otherwise drop the last digit.
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hexadecimal length");
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<std::uint8_t>(
            std::stoi(std::string(hex.substr(2 * index, 2)), nullptr, 16));
    }
    return bytes;
}

// Writes lower-case digits; fromHex turns the result back into the same bytes.
inline std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace VarekSecurity::Testing
