#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ByteParts.h"

namespace OmbryCrypto {

// SHA-256 (FIPS 180-4) of byte strings taken as if joined.
// Throws CryptoFailure(providerError) when the provider fails.
struct Sha256 {
    static constexpr std::size_t digestLength = 32;
    using Digest = std::array<std::uint8_t, digestLength>;

    static Digest digest(ByteParts input);
};

}  // namespace OmbryCrypto
