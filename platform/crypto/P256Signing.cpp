/*
 * Generates P-256 private keys, derives their public keys and signs messages with ECDSA over
 * SHA-256. Private keys travel as raw 32-byte scalars; keyOf checks one and rebuilds the OpenSSL
 * key from it on each call, for both publicKey and sign. Those two give nothing on failure, while
 * generatePrivateKey throws. Each OpenSSL object sits in an owning pointer, so early returns free
 * it.
 */
#include "platform/crypto/P256Signing.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <memory>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {
namespace {

// Makes a stateless deleter out of an OpenSSL free function. Number uses BN_clear_free, which
// wipes the scalar before its memory is released.
template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* object) const {
        release(object);
    }
};
using Group = std::unique_ptr<EC_GROUP, Releaser<EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Releaser<EC_POINT_free>>;
using Number = std::unique_ptr<BIGNUM, Releaser<BN_clear_free>>;
using Key = std::unique_ptr<EVP_PKEY, Releaser<EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Releaser<EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Releaser<EVP_MD_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Releaser<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Releaser<OSSL_PARAM_free>>;

Group p256() { return Group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1)); }

// The scalar when it is a valid private key of the group.
Number scalarOf(const EC_GROUP& group, std::span<const std::uint8_t> bytes) {
    if (bytes.size() != P256Signing::privateKeyLength) return nullptr;
    Number scalar(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    // A valid scalar lies between 1 and the group order minus 1, so 32 zero bytes or the order
    // itself are refused.
    if (!scalar || BN_is_zero(scalar.get()) ||
        BN_cmp(scalar.get(), EC_GROUP_get0_order(&group)) >= 0) {
        return nullptr;
    }
    return scalar;
}

// The signing key of a raw scalar, with its public key.
Key keyOf(std::span<const std::uint8_t> privateKey, P256Signing::PublicKey& publicKey) {
    const auto group = p256();
    if (!group) return nullptr;
    const auto scalar = scalarOf(*group, privateKey);
    if (!scalar) return nullptr;
    Point point(EC_POINT_new(group.get()));
    // Multiplies the generator by the scalar. The uncompressed point takes 1 + 32 + 32 = 65 bytes,
    // and point2oct returns the count written, or 0 on error, so publicKey must be exactly that
    // long.
    if (!point || EC_POINT_mul(group.get(), point.get(), scalar.get(), nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED,
                           publicKey.data(), publicKey.size(), nullptr) != publicKey.size()) {
        return nullptr;
    }
    // The builder keeps pointers to the scalar and the public key, so both must live until
    // OSSL_PARAM_BLD_to_param has copied them.
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1",
                                        0) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, publicKey.data(),
                                         publicKey.size()) != 1) {
        return nullptr;
    }
    Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* made = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        return nullptr;
    }
    return Key(made);
}

}  // namespace

SecretBytes P256Signing::generatePrivateKey() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    // Left null so that OpenSSL allocates the number; scalar then takes ownership of it.
    BIGNUM* raw = nullptr;
    if (!key || EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1) {
        throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    const Number scalar(raw);
    SecretBytes bytes(privateKeyLength);
    // Pads with leading zeros: a scalar that fits in 31 bytes still fills 32, the only length
    // scalarOf accepts.
    if (BN_bn2binpad(scalar.get(), bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(privateKeyLength)) {
        throw CryptoFailure(CryptoFailure::Case::providerError);
    }
    return bytes;
}

std::optional<P256Signing::PublicKey> P256Signing::publicKey(
    std::span<const std::uint8_t> privateKey) {
    PublicKey result{};
    // The array may already be filled when a later step of keyOf fails, so the returned key
    // decides, not the array.
    if (!keyOf(privateKey, result)) return std::nullopt;
    return result;
}

std::optional<std::vector<std::uint8_t>> P256Signing::sign(std::span<const std::uint8_t> privateKey,
                                                           std::span<const std::uint8_t> message) {
    PublicKey unused{};
    const auto key = keyOf(privateKey, unused);
    DigestContext context(EVP_MD_CTX_new());
    std::size_t length = 0;
    // With a null output, EVP_DigestSign only reports the largest size the signature can have.
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> signature(length);
    if (EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) !=
        1) {
        return std::nullopt;
    }
    // The DER encoding varies in length with its two numbers: a buffer of 72 bytes may end up
    // holding 70, and the second call sets length to the true size.
    signature.resize(length);
    return signature;
}

}  // namespace OmbryCrypto
