// The OpenSSL message-digest steps shared by the hashers of this module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

enum class EvpAlgorithm { sha1, sha256 };

// An OpenSSL digest context, freed with its owner. Throws CryptoFailure(providerError).
using EvpContext = std::unique_ptr<void, void (*)(void*)>;
EvpContext newEvpContext(EvpAlgorithm algorithm);
void updateEvp(void* context, std::span<const std::uint8_t> bytes);
// Writes exactly output.size() digest bytes, or throws.
void finishEvp(void* context, std::span<std::uint8_t> output);

// A running digest for input that arrives in pieces (a file read in chunks). Invariant: update
// may be called until finish; finish ends the hasher (a later call throws
// CryptoFailure(providerError)).
template <EvpAlgorithm algorithm, std::size_t length>
class EvpHasher final {
  public:
    using Digest = std::array<std::uint8_t, length>;

    EvpHasher() : context_(newEvpContext(algorithm)) {}

    void update(std::span<const std::uint8_t> bytes) {
        if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
        updateEvp(context_.get(), bytes);
    }

    Digest finish() {
        if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
        finished_ = true;
        Digest digest{};
        finishEvp(context_.get(), digest);
        return digest;
    }

  private:
    EvpContext context_;
    bool finished_ = false;
};

}  // namespace OmbryCrypto
