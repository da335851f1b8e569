/*
 * Builds a key encapsulation with input checks on top of the K-PKE encryption scheme. Key
 * generation packs all that decapsulation needs into one private key, so decapsulate takes no
 * separate public key. encapsulate derives both the shared secret and the encryption randomness
 * from the message and the public key's hash, which makes the encryption repeatable. decapsulate
 * depends on that: it decrypts, derives the same values, encrypts again and compares the result
 * with the ciphertext it was given. The overloads without seeds draw them from SecureRandom and
 * pass them to the deterministic ones.
 */
#include "VarekSecurity/mlkem/MlKem768.h"

#include <array>

#include "platform/crypto/Sha3.h"
#include "VarekSecurity/comparison/ConstantTime.h"
#include "VarekSecurity/mlkem/KPke.h"
#include "VarekSecurity/mlkem/PolynomialCoding.h"
#include "VarekSecurity/random/SecureRandom.h"

namespace VarekSecurity {

namespace {

using lattice::KPke;
using OmbryCrypto::SecretBytes;
using OmbryCrypto::Sha3;

// The class states its lengths as plain numbers, while KPke derives them; a mismatch stops the
// build before the fixed-size spans below could disagree.
static_assert(MlKem768::encapsulationKeyLength == KPke::encryptionKeyLength);
static_assert(MlKem768::ciphertextLength == KPke::ciphertextLength);

// dk = dk_PKE ‖ ek ‖ H(ek) ‖ z
constexpr std::size_t encapsulationKeyOffset = KPke::decryptionKeyLength;
// The offsets come to 1152 for ek, 1152 + 1184 = 2336 for its hash and 2368 for z, which ends at
// 2400.
constexpr std::size_t hashOffset = encapsulationKeyOffset + KPke::encryptionKeyLength;
constexpr std::size_t rejectionSeedOffset = hashOffset + 32;
static_assert(rejectionSeedOffset + MlKem768::seedLength == MlKem768::decapsulationKeyLength);

SecretBytes randomSeed() {
    return SecureRandom::bytes(MlKem768::seedLength);
}

}  // namespace

const char* MlKem768::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidEncapsulationKey:
            return "The public key is not a valid ML-KEM-768 key.";
        case Case::invalidDecapsulationKey:
            return "The private key is not a valid ML-KEM-768 key.";
        case Case::invalidCiphertext:
            return "The encapsulated key has the wrong length.";
    }
    // Reached only with a value outside the enumeration.
    return "The key encapsulation failed.";
}

MlKem768::KeyPair MlKem768::generateKeyPair() {
    // Seed is a span and owns nothing, so both buffers need names that outlive the call below.
    const auto d = randomSeed();
    const auto z = randomSeed();
    return generateKeyPair(Seed(d.data(), seedLength), Seed(z.data(), seedLength));
}

MlKem768::KeyPair MlKem768::generateKeyPair(Seed d, Seed z) {
    KeyPair keys{std::vector<std::uint8_t>(encapsulationKeyLength),
                 SecretBytes(decapsulationKeyLength)};
    const std::span<std::uint8_t, decapsulationKeyLength> dk(keys.decapsulationKey.data(),
                                                             decapsulationKeyLength);
    const std::span<std::uint8_t, encapsulationKeyLength> ek(keys.encapsulationKey.data(),
                                                             encapsulationKeyLength);
    // Has to run first: it fills ek and the first 1152 bytes of dk in place, and the copy and the
    // hash below read ek.
    KPke::generateKeys(d, ek, dk.first<KPke::decryptionKeyLength>());
    std::copy(ek.begin(), ek.end(), dk.begin() + encapsulationKeyOffset);
    const auto hash = Sha3::sha256({ek});
    std::copy(hash.begin(), hash.end(), dk.begin() + hashOffset);
    std::copy(z.begin(), z.end(), dk.begin() + rejectionSeedOffset);
    return keys;
}

MlKem768::Encapsulation MlKem768::encapsulate(std::span<const std::uint8_t> encapsulationKey) {
    const auto message = randomSeed();
    return encapsulate(encapsulationKey, Seed(message.data(), seedLength));
}

MlKem768::Encapsulation MlKem768::encapsulate(std::span<const std::uint8_t> encapsulationKey,
                                              Seed message) {
    // The length is tested first because first() on a shorter span is undefined. Only the leading
    // 1152 bytes hold 12-bit coefficients, as many as a decryption key has; the last 32 are a
    // seed, for which any value is valid.
    if (encapsulationKey.size() != encapsulationKeyLength ||
        !lattice::isCanonical12(encapsulationKey.first(KPke::decryptionKeyLength))) {
        throw Failure(FailureCase::invalidEncapsulationKey);
    }
    const std::span<const std::uint8_t, encapsulationKeyLength> ek(encapsulationKey.data(),
                                                                   encapsulationKeyLength);
    const auto hash = Sha3::sha256({ek});
    auto kr = Sha3::sha512({message, hash});  // (K, r) = G(m ‖ H(ek))
    // Of the 64 bytes in kr, the first 32 become the shared secret and the last 32 the encryption
    // randomness.
    Encapsulation result{std::vector<std::uint8_t>(ciphertextLength),
                         SecretBytes(kr.begin(), kr.begin() + sharedSecretLength)};
    KPke::encrypt(
        ek, message, std::span<const std::uint8_t, 32>(kr.data() + 32, 32),
        std::span<std::uint8_t, ciphertextLength>(result.ciphertext.data(), ciphertextLength));
    OmbryCrypto::cleanse(kr.data(), kr.size());
    return result;
}

SecretBytes MlKem768::decapsulate(std::span<const std::uint8_t> decapsulationKey,
                                  std::span<const std::uint8_t> ciphertext) {
    if (ciphertext.size() != ciphertextLength) throw Failure(FailureCase::invalidCiphertext);
    if (decapsulationKey.size() != decapsulationKeyLength)
        throw Failure(FailureCase::invalidDecapsulationKey);
    // These are fixed-size views into the caller's key, not copies, and they need the length check
    // above.
    const auto ek = decapsulationKey.subspan<encapsulationKeyOffset, KPke::encryptionKeyLength>();
    const auto storedHash = decapsulationKey.subspan<hashOffset, 32>();
    const auto z = decapsulationKey.subspan<rejectionSeedOffset, seedLength>();
    // Once the hash matches, storedHash can stand in for H(ek) in the derivation below, just as
    // encapsulate computed it.
    if (!ConstantTime::equal(Sha3::sha256({ek}), storedHash)) {
        throw Failure(FailureCase::invalidDecapsulationKey);
    }
    const std::span<const std::uint8_t, ciphertextLength> c(ciphertext.data(), ciphertextLength);

    std::array<std::uint8_t, KPke::messageLength> message{};
    // A changed ciphertext raises no error here; it yields some other message, which the
    // comparison after re-encryption exposes.
    KPke::decrypt(decapsulationKey.first<KPke::decryptionKeyLength>(), c, message);
    auto kr = Sha3::sha512({message, storedHash});  // (K', r') = G(m' ‖ h)
    // The rejection key is computed on every call, before the comparison, so the work done does
    // not tell whether the ciphertext matched.
    SecretBytes rejection(sharedSecretLength);
    Sha3::shake256({z, c}, rejection);  // K̄ = J(z ‖ c)
    std::array<std::uint8_t, ciphertextLength> reencrypted{};
    KPke::encrypt(ek, message, std::span<const std::uint8_t, 32>(kr.data() + 32, 32), reencrypted);

    SecretBytes key(sharedSecretLength);
    // Picks K' when the re-encryption reproduces c, otherwise the rejection key. The caller gets
    // 32 bytes either way and no sign of which one it was, so a mismatch shows only when the two
    // sides' keys differ.
    ConstantTime::select(ConstantTime::equal(c, reencrypted),
                         std::span<const std::uint8_t>(kr.data(), sharedSecretLength), rejection,
                         key);
    // These buffers are not SecretBytes and need explicit wiping. That includes reencrypted, which
    // would show whether the ciphertext matched.
    OmbryCrypto::cleanse(message.data(), message.size());
    OmbryCrypto::cleanse(kr.data(), kr.size());
    OmbryCrypto::cleanse(reencrypted.data(), reencrypted.size());
    return key;
}

}  // namespace VarekSecurity
