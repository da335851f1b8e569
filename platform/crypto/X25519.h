#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/crypto/SecretBytes.h"

namespace OmbryCrypto {

// The X25519 function (RFC 7748) on raw 32-byte keys.
struct X25519 {
    static constexpr std::size_t keyLength = 32;
    using PublicKey = std::array<std::uint8_t, keyLength>;

    // The public key of a private key (its product with the base point).
    // Throws CryptoFailure(providerError) when the provider fails.
    static PublicKey publicKey(std::span<const std::uint8_t, keyLength> privateKey);

    // The shared secret of a private key and a peer's public key; nothing when the peer's key is
    // of low order (the secret would be all zeros) or the provider refuses it.
    static std::optional<SecretBytes> sharedSecret(
        std::span<const std::uint8_t, keyLength> privateKey,
        std::span<const std::uint8_t, keyLength> peerKey);
};

}  // namespace OmbryCrypto
