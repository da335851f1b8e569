#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/crypto/SecretBytes.h"

namespace OmbryCrypto {

// ECDSA on P-256 with SHA-256, keys held as their 32-byte raw private scalar.
struct P256Signing {
    static constexpr std::size_t privateKeyLength = 32;
    // X9.63 uncompressed: 0x04, X, Y.
    static constexpr std::size_t publicKeyLength = 65;
    using PublicKey = std::array<std::uint8_t, publicKeyLength>;

    // A new random private scalar. Throws CryptoFailure(providerError) when the provider fails.
    static SecretBytes generatePrivateKey();
    // The public key of a raw private scalar; nothing unless it is 32 bytes and a valid scalar
    // (0 < d < the group order).
    static std::optional<PublicKey> publicKey(std::span<const std::uint8_t> privateKey);
    // The DER-encoded ECDSA signature over the SHA-256 digest of the message; nothing when the
    // key is not valid or the provider fails.
    static std::optional<std::vector<std::uint8_t>> sign(std::span<const std::uint8_t> privateKey,
                                                         std::span<const std::uint8_t> message);
};

}  // namespace OmbryCrypto
