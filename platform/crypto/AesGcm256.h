#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crypto/ByteParts.h"

namespace OmbryCrypto {

// AES-256 in Galois/Counter mode with a 12-byte nonce and a 16-byte tag. Associated data is
// given in parts that are authenticated as if joined, so callers need not copy them together.
// Throws CryptoFailure: invalidLength for a key, nonce or output buffer of the wrong size,
// providerError when the provider fails, randomFailure when no nonce can be drawn.
struct AesGcm256 {
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t nonceLength = 12;
    static constexpr std::size_t tagLength = 16;
    using AssociatedData = ByteParts;

    // A fresh random nonce from the provider's generator.
    static void drawNonce(std::span<std::uint8_t, nonceLength> nonce);

    // Encrypts plaintext into ciphertext (same length; may be the same memory) and writes the tag.
    static void seal(std::span<const std::uint8_t> key,
                     std::span<const std::uint8_t, nonceLength> nonce,
                     AssociatedData associatedData, std::span<const std::uint8_t> plaintext,
                     std::span<std::uint8_t> ciphertext, std::span<std::uint8_t, tagLength> tag);

    // Decrypts ciphertext into plaintext (same length) and checks the tag. Gives false when the
    // tag does not verify; plaintext is then wiped.
    [[nodiscard]] static bool open(std::span<const std::uint8_t> key,
                                   std::span<const std::uint8_t, nonceLength> nonce,
                                   AssociatedData associatedData,
                                   std::span<const std::uint8_t> ciphertext,
                                   std::span<const std::uint8_t, tagLength> tag,
                                   std::span<std::uint8_t> plaintext);
};

}  // namespace OmbryCrypto
