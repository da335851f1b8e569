#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/crypto/ByteParts.h"
#include "platform/crypto/EvpHashing.h"

namespace OmbryCrypto {

// SHA-256 (FIPS 180-4) of byte strings taken as if joined, at once or fed piece by piece.
// Throws CryptoFailure(providerError) when the provider fails.
struct Sha256 {
    static constexpr std::size_t digestLength = 32;
    using Digest = std::array<std::uint8_t, digestLength>;

    static Digest digest(ByteParts input);

    // A running digest for input that arrives in pieces (a file read in chunks).
    using Hasher = EvpHasher<EvpAlgorithm::sha256, digestLength>;
};

}  // namespace OmbryCrypto
