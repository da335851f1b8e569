#include "Sha256.h"

#include <openssl/evp.h>

#include <memory>

#include "CryptoFailure.h"

namespace OmbryCrypto {

Sha256::Digest Sha256::digest(ByteParts input) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw CryptoFailure(CryptoFailure::Case::providerError);
    for (const auto& part : input) {
        if (!part.empty() && EVP_DigestUpdate(context.get(), part.data(), part.size()) != 1)
            throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    Digest digest{};
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &written) != 1 || written != digestLength)
        throw CryptoFailure(CryptoFailure::Case::providerError);
    return digest;
}

}  // namespace OmbryCrypto
