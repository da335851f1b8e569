#include "Sha256.h"

#include <openssl/evp.h>

#include "CryptoFailure.h"

namespace OmbryCrypto {

Sha256::Digest Sha256::digest(std::span<const std::uint8_t> message) {
    static const std::uint8_t empty = 0;
    Digest digest{};
    std::size_t written = 0;
    if (EVP_Q_digest(nullptr, "SHA256", nullptr, message.empty() ? &empty : message.data(),
                     message.size(), digest.data(), &written) != 1 ||
        written != digestLength) {
        throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    return digest;
}

}  // namespace OmbryCrypto
