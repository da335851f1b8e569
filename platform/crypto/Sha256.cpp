#include "platform/crypto/Sha256.h"

#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/EvpHashing.h"

namespace OmbryCrypto {

Sha256::Hasher::Hasher() : context_(newEvpContext(EvpAlgorithm::sha256)) {}

void Sha256::Hasher::update(std::span<const std::uint8_t> bytes) {
    if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
    updateEvp(context_.get(), bytes);
}

Sha256::Digest Sha256::Hasher::finish() {
    if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
    finished_ = true;
    Digest digest{};
    finishEvp(context_.get(), digest);
    return digest;
}

Sha256::Digest Sha256::digest(ByteParts input) {
    Hasher hasher;
    for (const auto& part : input) hasher.update(part);
    return hasher.finish();
}

}  // namespace OmbryCrypto
