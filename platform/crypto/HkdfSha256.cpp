/*
 * Derives keys with HKDF-SHA-256 through OpenSSL's KDF interface. The three public methods check
 * their lengths and then call run, which differs between them only in the mode and inputs it is
 * given. Each run has its own context; the fetched algorithm is shared.
 */
#include "platform/crypto/HkdfSha256.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

namespace {

struct KdfContextDeleter {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// The provider's HKDF, fetched once.
EVP_KDF* hkdf() {
    // A failed fetch is kept as well, so later calls go on throwing.
    static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
    if (kdf == nullptr) throw CryptoFailure(CryptoFailure::Case::providerError);
    return kdf;
}

// The parameter holds only a pointer, so the bytes must stay alive until the derivation is done.
OSSL_PARAM octets(const char* name, std::span<const std::uint8_t> bytes) {
    // The provider never writes through these; an empty span still needs a valid address.
    static const std::uint8_t empty = 0;
    auto* data = const_cast<std::uint8_t*>(bytes.empty() ? &empty : bytes.data());
    return OSSL_PARAM_construct_octet_string(name, data, bytes.size());
}

// Passes both salt and info in each mode; callers give an empty span for the one their mode does
// not use.
SecretBytes run(int mode, std::span<const std::uint8_t> key, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info, std::size_t outputLength) {
    std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(hkdf()));
    if (!context) throw CryptoFailure(CryptoFailure::Case::providerError);
    // A writable array, because the parameter constructor takes a non-const char pointer. The
    // length 0 given with it makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
        octets(OSSL_KDF_PARAM_KEY, key),
        octets(OSSL_KDF_PARAM_SALT, salt),
        octets(OSSL_KDF_PARAM_INFO, info),
        OSSL_PARAM_construct_end(),
    };
    SecretBytes output(outputLength);
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), parameters) != 1) {
        throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    return output;
}

void checkOutputLength(std::size_t outputLength) {
    // HKDF numbers its output blocks with one byte, so 255 blocks of 32 bytes are the limit: 8,160
    // passes and 8,161 throws.
    if (outputLength < 1 || outputLength > HkdfSha256::maxOutputLength) {
        throw CryptoFailure(CryptoFailure::Case::invalidLength);
    }
}

}  // namespace

SecretBytes HkdfSha256::derive(std::span<const std::uint8_t> inputKey,
                               std::span<const std::uint8_t> salt,
                               std::span<const std::uint8_t> info, std::size_t outputLength) {
    checkOutputLength(outputLength);
    return run(EVP_KDF_HKDF_MODE_EXTRACT_AND_EXPAND, inputKey, salt, info, outputLength);
}

SecretBytes HkdfSha256::extract(std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> inputKey) {
    // The arguments swap places here: extract takes the salt first, run the key. Extracting yields
    // exactly one digest, so the length is fixed and needs no check.
    return run(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, inputKey, salt, {}, digestLength);
}

SecretBytes HkdfSha256::expand(std::span<const std::uint8_t> pseudorandomKey,
                               std::span<const std::uint8_t> info, std::size_t outputLength) {
    checkOutputLength(outputLength);
    // A result of extract, at 32 bytes, just passes. Raw input keys of other lengths belong in
    // derive or extract, which accept them.
    if (pseudorandomKey.size() < digestLength) {
        throw CryptoFailure(CryptoFailure::Case::invalidLength);
    }
    return run(EVP_KDF_HKDF_MODE_EXPAND_ONLY, pseudorandomKey, {}, info, outputLength);
}

}  // namespace OmbryCrypto
