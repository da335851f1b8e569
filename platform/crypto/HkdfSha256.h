#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crypto/SecretBytes.h"

namespace OmbryCrypto {

// HKDF (RFC 5869) with SHA-256, in one step or as extract and expand apart.
// Throws CryptoFailure: invalidLength for an output outside 1 ... maxOutputLength (or a
// pseudorandom key shorter than a digest), providerError when the provider fails.
struct HkdfSha256 {
    static constexpr std::size_t digestLength = 32;
    static constexpr std::size_t maxOutputLength = 255 * digestLength;  // 8,160 bytes

    static SecretBytes derive(std::span<const std::uint8_t> inputKey,
                              std::span<const std::uint8_t> salt,
                              std::span<const std::uint8_t> info, std::size_t outputLength);
    // The pseudorandom key (32 bytes) of the input key under the salt.
    static SecretBytes extract(std::span<const std::uint8_t> salt,
                               std::span<const std::uint8_t> inputKey);
    static SecretBytes expand(std::span<const std::uint8_t> pseudorandomKey,
                              std::span<const std::uint8_t> info, std::size_t outputLength);
};

}  // namespace OmbryCrypto
