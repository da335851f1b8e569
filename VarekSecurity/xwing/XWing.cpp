/*
 * Joins ML-KEM-768 and X25519 into one key encapsulation whose secret is a hash over the secrets
 * of both. A private key is a short seed from which both component key pairs are derived at
 * construction. Public keys and ciphertexts carry the ML-KEM part first and the X25519 part last.
 * encapsulate and decapsulate must give combine the same X25519 ciphertext and recipient key, or
 * the two sides end with different secrets.
 */
#include "VarekSecurity/xwing/XWing.h"

#include "platform/crypto/Sha3.h"
#include "platform/crypto/X25519.h"
#include "VarekSecurity/mlkem/MlKem768.h"
#include "VarekSecurity/random/SecureRandom.h"

namespace VarekSecurity {

namespace {

using OmbryCrypto::SecretBytes;
using OmbryCrypto::X25519;
using Failure = XWing::Failure;

constexpr std::size_t mlKemPublicKeyLength = MlKem768::encapsulationKeyLength;
constexpr std::size_t mlKemCiphertextLength = MlKem768::ciphertextLength;
// The fixed slices taken from keys and ciphertexts below rely on these sums: 1,184 + 32 = 1,216
// and 1,088 + 32 = 1,120.
static_assert(XWing::publicKeyLength == mlKemPublicKeyLength + X25519::keyLength);
static_assert(XWing::ciphertextLength == mlKemCiphertextLength + X25519::keyLength);

// The combiner's label: the six ASCII characters \./ /^\ (backslash, dot, slash, slash, caret,
// backslash).
constexpr std::array<std::uint8_t, 6> combinerLabel{0x5c, 0x2e, 0x2f, 0x2f, 0x5e, 0x5c};
// Two ML-KEM seeds and one X25519 private key: 2 * 32 + 32 = 96 bytes.
constexpr std::size_t expandedSeedLength = 2 * MlKem768::seedLength + X25519::keyLength;

using KeyBytes = std::span<const std::uint8_t, X25519::keyLength>;

// The order of the inputs, with the label last, is part of the scheme: any change gives secrets
// that no other implementation reproduces.
SecretBytes combine(std::span<const std::uint8_t> mlKemSecret,
                    std::span<const std::uint8_t> x25519Secret, KeyBytes x25519Ciphertext,
                    KeyBytes x25519PublicKey) {
    const auto digest = OmbryCrypto::Sha3::sha256(
        {mlKemSecret, x25519Secret, x25519Ciphertext, x25519PublicKey, combinerLabel});
    return SecretBytes(digest.begin(), digest.end());
}

// Returns its argument so that the length can be checked within the constructor's initialiser
// list, before the seed is copied.
std::span<const std::uint8_t> checkedSeed(std::span<const std::uint8_t> seed) {
    if (seed.size() != XWing::privateKeyLength) throw Failure(Failure::Case::invalidPrivateKey);
    return seed;
}

}  // namespace

const char* XWing::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidPublicKey:
            return "The public key is not a valid X-Wing key.";
        case Case::invalidCiphertext:
            return "The encapsulated key is not a valid X-Wing ciphertext.";
        case Case::invalidPrivateKey:
            return "The private key is not a valid X-Wing key.";
    }
    return "The key encapsulation failed.";
}

// Checks the length only. A coefficient out of range or an X25519 point of low order is reported
// later, by encapsulate.
XWing::PublicKey::PublicKey(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != publicKeyLength) throw Failure(FailureCase::invalidPublicKey);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

// The same seed always gives the same key pair. publicKey_ starts as zeros, because its two halves
// are known only at the end of the body.
XWing::PrivateKey::PrivateKey(std::span<const std::uint8_t> seed)
    : seed_(checkedSeed(seed).begin(), seed.end()),
      publicKey_(std::array<std::uint8_t, publicKeyLength>{}) {
    SecretBytes expanded(expandedSeedLength);
    OmbryCrypto::Sha3::shake256({seed_}, expanded);
    // The expanded bytes are split by position: 0-31 are d, 32-63 are z and 64-95 the X25519
    // private key. Exchanging two parts would turn every stored seed into another key.
    const MlKem768::Seed d(expanded.data(), MlKem768::seedLength);
    const MlKem768::Seed z(expanded.data() + MlKem768::seedLength, MlKem768::seedLength);
    auto mlKem = MlKem768::generateKeyPair(d, z);
    mlKemDecapsulationKey_ = std::move(mlKem.decapsulationKey);
    x25519PrivateKey_.assign(expanded.begin() + 2 * MlKem768::seedLength, expanded.end());
    const auto x25519Public =
        X25519::publicKey(KeyBytes(x25519PrivateKey_.data(), X25519::keyLength));
    std::vector<std::uint8_t> publicBytes(mlKem.encapsulationKey);
    publicBytes.insert(publicBytes.end(), x25519Public.begin(), x25519Public.end());
    publicKey_ = PublicKey(publicBytes);
}

XWing::PrivateKey XWing::generatePrivateKey() {
    return PrivateKey(SecureRandom::bytes(privateKeyLength));
}

XWing::Encapsulation XWing::encapsulate(const PublicKey& recipient) {
    const auto seed = SecureRandom::bytes(encapsulationSeedLength);
    // A span of fixed extent requires the size to be exactly encapsulationSeedLength.
    return encapsulate(recipient, std::span<const std::uint8_t, encapsulationSeedLength>(
                                      seed.data(), seed.size()));
}

// The result depends on nothing but the recipient and the seed, so a repeated seed repeats both
// ciphertext and secret. Outside of fixtures each call needs a fresh random one.
XWing::Encapsulation XWing::encapsulate(
    const PublicKey& recipient, std::span<const std::uint8_t, encapsulationSeedLength> seed) {
    const auto publicKey = recipient.bytes();
    const auto mlKemPublic = publicKey.first<mlKemPublicKeyLength>();
    const auto x25519Public = publicKey.last<X25519::keyLength>();
    // The first 32 bytes of the seed feed ML-KEM, and the last 32 are the ephemeral X25519 private
    // key.
    const auto ephemeral = seed.last<X25519::keyLength>();

    MlKem768::Encapsulation mlKem;
    try {
        mlKem = MlKem768::encapsulate(mlKemPublic, seed.first<MlKem768::seedLength>());
    } catch (const MlKem768::Failure&) {
        // ML-KEM refuses a malformed recipient key with its own failure type; callers see the one
        // of this class.
        throw Failure(FailureCase::invalidPublicKey);
    }
    const auto x25519Ciphertext = X25519::publicKey(ephemeral);
    const auto x25519Secret = X25519::sharedSecret(ephemeral, x25519Public);
    // There is no shared secret when the recipient's point has low order, for example an X25519
    // part of zeros.
    if (!x25519Secret) throw Failure(FailureCase::invalidPublicKey);

    Encapsulation result{std::move(mlKem.ciphertext), combine(mlKem.sharedSecret, *x25519Secret,
                                                              x25519Ciphertext, x25519Public)};
    // The ephemeral public key is the X25519 half of the ciphertext, and it goes after the ML-KEM
    // half, where decapsulate looks for it.
    result.ciphertext.insert(result.ciphertext.end(), x25519Ciphertext.begin(),
                             x25519Ciphertext.end());
    return result;
}

SecretBytes XWing::decapsulate(const PrivateKey& privateKey,
                               std::span<const std::uint8_t> ciphertext) {
    // Must come before the slices below, which are undefined for a ciphertext that is too short.
    if (ciphertext.size() != ciphertextLength) throw Failure(FailureCase::invalidCiphertext);
    const auto x25519Ciphertext = ciphertext.subspan(mlKemCiphertextLength);
    const KeyBytes ephemeralPublic(x25519Ciphertext.data(), X25519::keyLength);
    // A changed ML-KEM ciphertext is not reported: implicit rejection yields a different secret,
    // and the two sides simply disagree.
    const auto mlKemSecret = MlKem768::decapsulate(privateKey.mlKemDecapsulationKey_,
                                                   ciphertext.first(mlKemCiphertextLength));
    const auto x25519Secret = X25519::sharedSecret(
        KeyBytes(privateKey.x25519PrivateKey_.data(), X25519::keyLength), ephemeralPublic);
    // Here the low-order point came from the sender, so the ciphertext is at fault and not a key.
    if (!x25519Secret) throw Failure(FailureCase::invalidCiphertext);
    // The last 32 bytes of the own public key are the same ones that encapsulate took from the
    // recipient's key.
    return combine(mlKemSecret, *x25519Secret, ephemeralPublic,
                   privateKey.publicKey_.bytes().last<X25519::keyLength>());
}

}  // namespace VarekSecurity
