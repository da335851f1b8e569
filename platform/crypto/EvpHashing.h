// The OpenSSL message-digest steps shared by the hashers of this module (private to it).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace OmbryCrypto {

enum class EvpAlgorithm { sha1, sha256 };

// An OpenSSL digest context, freed with its owner. Throws CryptoFailure(providerError).
using EvpContext = std::unique_ptr<void, void (*)(void*)>;
EvpContext newEvpContext(EvpAlgorithm algorithm);
void updateEvp(void* context, std::span<const std::uint8_t> bytes);
// Writes exactly output.size() digest bytes, or throws.
void finishEvp(void* context, std::span<std::uint8_t> output);

}  // namespace OmbryCrypto
