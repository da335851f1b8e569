/*
 * Turns hexadecimal test vectors into bytes, two digits at a time.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryCrypto::Testing {

// A trailing odd digit is dropped, so "abc" gives the single byte 0xab; std::stoi throws when a
// pair does not start with a hex digit.
inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    }
    return bytes;
}

}  // namespace OmbryCrypto::Testing
