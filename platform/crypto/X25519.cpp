/*
 * Derives X25519 public keys and shared secrets through OpenSSL's EVP_PKEY interface. Both
 * operations first wrap the raw private key with privateKeyOf, and owning pointers release the
 * library objects on each way out. A private key that cannot be loaded throws, while a peer key or
 * derivation that fails gives an empty optional.
 */
#include "platform/crypto/X25519.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

Key privateKeyOf(std::span<const std::uint8_t, X25519::keyLength> bytes) {
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes.data(), bytes.size()));
    if (!key) throw CryptoFailure(CryptoFailure::Case::providerError);
    return key;
}

}  // namespace

X25519::PublicKey X25519::publicKey(std::span<const std::uint8_t, keyLength> privateKey) {
    const auto key = privateKeyOf(privateKey);
    PublicKey result{};
    // Carries the buffer's size into the call and the number of bytes written out of it, hence the
    // comparison with keyLength afterwards.
    std::size_t length = result.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), result.data(), &length) != 1 ||
        length != keyLength) {
        throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    return result;
}

std::optional<SecretBytes> X25519::sharedSecret(std::span<const std::uint8_t, keyLength> privateKey,
                                                std::span<const std::uint8_t, keyLength> peerKey) {
    const auto key = privateKeyOf(privateKey);
    Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerKey.data(), peerKey.size()));
    if (!peer) return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // The secret is written straight into wiping storage, so the buffer is also cleansed when the
    // derivation fails and the function returns nothing.
    SecretBytes secret(keyLength);
    std::size_t length = secret.size();
    // The provider refuses a result of all zeros, as RFC 7748 allows.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != keyLength) {
        return std::nullopt;
    }
    return secret;
}

}  // namespace OmbryCrypto
