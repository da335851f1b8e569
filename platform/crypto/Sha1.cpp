/*
 * Runs SHA-1 over bytes fed in pieces, with finished_ marking the context as spent, after which
 * update and finish throw.
 */
#include "platform/crypto/Sha1.h"

#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/EvpHashing.h"

namespace OmbryCrypto {

Sha1Hasher::Sha1Hasher() : context_(newEvpContext(EvpAlgorithm::sha1)) {}

void Sha1Hasher::update(std::span<const std::uint8_t> bytes) {
    if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
    updateEvp(context_.get(), bytes);
}

Sha1Hasher::Digest Sha1Hasher::finish() {
    if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
    // Set before finalising, so a hasher whose finishEvp throws also refuses further use.
    finished_ = true;
    Digest digest{};
    finishEvp(context_.get(), digest);
    return digest;
}

}  // namespace OmbryCrypto
