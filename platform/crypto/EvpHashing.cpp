/*
 * Wraps OpenSSL's digest calls behind void pointers, so that the hasher template can use them
 * without OpenSSL's types. A context is made, updated any number of times and finished once;
 * failures become CryptoFailure.
 */
#include "platform/crypto/EvpHashing.h"

#include <openssl/evp.h>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

namespace {

void freeContext(void* context) {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context));
}

}  // namespace

EvpContext newEvpContext(EvpAlgorithm algorithm) {
    EvpContext context(EVP_MD_CTX_new(), freeContext);
    const EVP_MD* digest = algorithm == EvpAlgorithm::sha1 ? EVP_sha1() : EVP_sha256();
    if (!context ||
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context.get()), digest, nullptr) != 1)
        throw CryptoFailure(CryptoFailure::Case::providerError);
    return context;
}

void updateEvp(void* context, std::span<const std::uint8_t> bytes) {
    // An empty span may have a null pointer, and adds nothing to the digest, so it is skipped.
    if (!bytes.empty() &&
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context), bytes.data(), bytes.size()) != 1)
        throw CryptoFailure(CryptoFailure::Case::providerError);
}

void finishEvp(void* context, std::span<std::uint8_t> output) {
    unsigned int written = 0;
    // The output must match the digest's length, 20 bytes for SHA-1 or 32 for SHA-256, because
    // this call is given no buffer size.
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context), output.data(), &written) != 1 ||
        written != output.size())
        throw CryptoFailure(CryptoFailure::Case::providerError);
}

}  // namespace OmbryCrypto
