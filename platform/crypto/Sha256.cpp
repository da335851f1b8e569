#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {
namespace {

void freeContext(void* context) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }

}  // namespace

Sha256::Hasher::Hasher() : context_(EVP_MD_CTX_new(), freeContext) {
    if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha256(), nullptr) != 1)
        throw CryptoFailure(CryptoFailure::Case::providerError);
}

void Sha256::Hasher::update(std::span<const std::uint8_t> bytes) {
    if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
    if (!bytes.empty() && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), bytes.data(), bytes.size()) != 1)
        throw CryptoFailure(CryptoFailure::Case::providerError);
}

Sha256::Digest Sha256::Hasher::finish() {
    if (finished_) throw CryptoFailure(CryptoFailure::Case::providerError);
    finished_ = true;
    Digest digest{};
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_.get()), digest.data(), &written) != 1 ||
        written != digestLength)
        throw CryptoFailure(CryptoFailure::Case::providerError);
    return digest;
}

Sha256::Digest Sha256::digest(ByteParts input) {
    Hasher hasher;
    for (const auto& part : input) hasher.update(part);
    return hasher.finish();
}

}  // namespace OmbryCrypto
