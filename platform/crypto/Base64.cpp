/*
 * Converts between bytes and padded Base64 with OpenSSL's block coder, and decode calls encode to
 * check its own result.
 */
#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

namespace OmbryCrypto {

std::string Base64::encode(std::span<const std::uint8_t> bytes) {
    // Each started group of 3 bytes takes 4 characters, plus one for the terminating NUL that
    // EVP_EncodeBlock writes. For 5 bytes that is 4 * 2 + 1 = 9, cut to 8 below.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // EVP_DecodeBlock keeps the padding's zero bytes: drop one per '='.
    std::size_t padding = 0;
    // "TQ==" decodes to 3 bytes with padding 2, which leaves 1 byte.
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    // Canonical only: the text must be exactly what encoding gives.
    if (encode(bytes) != text) return std::nullopt;
    return bytes;
}

}  // namespace OmbryCrypto
