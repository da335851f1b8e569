#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace OmbryCrypto {

// HMAC (RFC 2104) with SHA-256. Throws CryptoFailure(providerError) when the provider fails.
struct HmacSha256 {
    static constexpr std::size_t codeLength = 32;
    using Code = std::array<std::uint8_t, codeLength>;

    static Code code(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);
    // Whether tag is the code of message under key: false at once for a tag of any length but
    // codeLength, otherwise compared in constant time.
    static bool isValid(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message,
                        std::span<const std::uint8_t> tag);
};

}  // namespace OmbryCrypto
