#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/crypto/ByteParts.h"

namespace OmbryCrypto {

// SHA-256 (FIPS 180-4) of byte strings taken as if joined, at once or fed piece by piece.
// Throws CryptoFailure(providerError) when the provider fails.
struct Sha256 {
    static constexpr std::size_t digestLength = 32;
    using Digest = std::array<std::uint8_t, digestLength>;

    static Digest digest(ByteParts input);

    // A running digest for input that arrives in pieces (a file read in chunks). Invariant:
    // update may be called until finish; finish ends the hasher (a later call throws
    // CryptoFailure(providerError)).
    class Hasher final {
    public:
        Hasher();
        void update(std::span<const std::uint8_t> bytes);
        Digest finish();

    private:
        std::unique_ptr<void, void (*)(void*)> context_;
        bool finished_ = false;
    };
};

}  // namespace OmbryCrypto
