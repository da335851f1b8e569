/*
 * Computes HMAC-SHA-256 codes in one OpenSSL call, and verifies a tag by computing the code again
 * and comparing.
 */
#include "platform/crypto/HmacSha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

HmacSha256::Code HmacSha256::code(std::span<const std::uint8_t> key,
                                  std::span<const std::uint8_t> message) {
    // Stands in for the pointer of an empty key or message, which may be null; the length passed
    // stays 0, so this byte is not read.
    static const std::uint8_t empty = 0;
    Code code{};
    std::size_t written = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.empty() ? &empty : key.data(),
                  key.size(), message.empty() ? &empty : message.data(), message.size(),
                  code.data(), code.size(), &written) == nullptr ||
        written != codeLength) {
        throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    return code;
}

bool HmacSha256::isValid(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message,
                         std::span<const std::uint8_t> tag) {
    // The comparison below reads 32 bytes from tag, so the length must be settled first. A tag cut
    // to 16 bytes is refused.
    if (tag.size() != codeLength) return false;
    const Code expected = code(key, message);
    return CRYPTO_memcmp(expected.data(), tag.data(), codeLength) == 0;
}

}  // namespace OmbryCrypto
