/*
 * Derives an AES-256-GCM key and nonce from an X-Wing shared secret and uses them to seal or open
 * a single message. The setup functions run the KEM and pass its shared secret to keySchedule,
 * which returns a Context holding both values. Sender and recipient reach the same key only when
 * the shared secret and info agree. Derivation goes through labeledExtract and labeledExpand,
 * which frame their input with labeled. The first seal or open spends a Context, so another
 * message needs another setup.
 */
#include "VarekSecurity/hpke/Hpke.h"

#include <algorithm>
#include <string_view>

#include "platform/crypto/AesGcm256.h"
#include "platform/crypto/HkdfSha256.h"

namespace VarekSecurity {

namespace {

using OmbryCrypto::AesGcm256;
using OmbryCrypto::HkdfSha256;
using OmbryCrypto::SecretBytes;
using Failure = Hpke::Failure;

constexpr std::uint8_t modeBase = 0x00;
// Each id is split high byte first: kemId 0x647a gives 0x64 and 0x7a, so the ids fill the last six
// bytes as 64 7a 00 01 00 02. labeled puts these bytes into each derivation, which ties the keys
// to this ciphersuite.
constexpr std::array<std::uint8_t, 10> suiteId{'H',
                                               'P',
                                               'K',
                                               'E',
                                               Hpke::kemId >> 8,
                                               Hpke::kemId & 0xff,
                                               Hpke::kdfId >> 8,
                                               Hpke::kdfId & 0xff,
                                               Hpke::aeadId >> 8,
                                               Hpke::aeadId & 0xff};
constexpr std::string_view versionLabel = "HPKE-v1";

// prefix ‖ "HPKE-v1" ‖ suite_id ‖ label ‖ rest, in one buffer of its final size.
SecretBytes labeled(std::span<const std::uint8_t> prefix, std::string_view label,
                    std::span<const std::uint8_t> rest) {
    // The sum must cover the five copies below, because std::copy does not check where bytes ends.
    // With a 2-byte prefix, the label "key" and a 65-byte rest it is 2 + 7 + 10 + 3 + 65 = 87.
    SecretBytes bytes(prefix.size() + versionLabel.size() + suiteId.size() + label.size() +
                      rest.size());
    auto at = std::copy(prefix.begin(), prefix.end(), bytes.begin());
    at = std::copy(versionLabel.begin(), versionLabel.end(), at);
    at = std::copy(suiteId.begin(), suiteId.end(), at);
    at = std::copy(label.begin(), label.end(), at);
    std::copy(rest.begin(), rest.end(), at);
    return bytes;
}

SecretBytes labeledExtract(std::span<const std::uint8_t> salt, std::string_view label,
                           std::span<const std::uint8_t> inputKey) {
    return HkdfSha256::extract(salt, labeled({}, label, inputKey));
}

SecretBytes labeledExpand(std::span<const std::uint8_t> pseudorandomKey, std::string_view label,
                          std::span<const std::uint8_t> info, std::size_t length) {
    // The requested length is itself part of the HKDF info, high byte first: 32 becomes 00 20.
    // Outputs of different lengths are therefore unrelated, not prefixes of one another.
    const std::array<std::uint8_t, 2> encodedLength{static_cast<std::uint8_t>(length >> 8),
                                                    static_cast<std::uint8_t>(length & 0xff)};
    return HkdfSha256::expand(pseudorandomKey, labeled(encodedLength, label, info), length);
}

Hpke::Context keySchedule(std::span<const std::uint8_t> sharedSecret,
                          std::span<const std::uint8_t> info) {
    // Base mode has no pre-shared key, so its id is empty, but the hash still has a fixed place in
    // the context below.
    const auto pskIdHash = labeledExtract({}, "psk_id_hash", {});
    const auto infoHash = labeledExtract({}, "info_hash", info);
    // The layout is the mode at byte 0, pskIdHash at 1 to 32 and infoHash at 33 to 64. The inner
    // copy runs first and returns the position where infoHash starts.
    std::array<std::uint8_t, 1 + 2 * HkdfSha256::digestLength> context{modeBase};
    std::copy(infoHash.begin(), infoHash.end(),
              std::copy(pskIdHash.begin(), pskIdHash.end(), context.begin() + 1));
    // The shared secret takes the salt position, and the empty input key stands for the absent
    // pre-shared key. Exchanging the two would derive keys that no other HPKE peer gets.
    const auto secret = labeledExtract(sharedSecret, "secret", {});
    return Hpke::Context(labeledExpand(secret, "key", context, AesGcm256::keyLength),
                         labeledExpand(secret, "base_nonce", context, AesGcm256::nonceLength));
}

}  // namespace

const char* Hpke::Failure::what() const noexcept {
    // There is no default, so a compiler can warn when a new case lacks a sentence; the return
    // after the switch covers values outside the enumeration.
    switch (failureCase()) {
        case Case::encapsulationFailed:
            return "The recipient's public key was refused.";
        case Case::decapsulationFailed:
            return "The encapsulated key was refused.";
        case Case::contextUsed:
            return "An encryption context was used twice.";
    }
    return "The public-key encryption failed.";
}

Hpke::Context::Context(SecretBytes key, SecretBytes baseNonce)
    : key_(std::move(key)), baseNonce_(std::move(baseNonce)) {}

// A second message under the same key and nonce would break GCM's secrecy and its authentication.
// The flag is set before the work starts, so a call that fails also spends the context.
void Hpke::Context::use() {
    if (used_) throw Failure(FailureCase::contextUsed);
    used_ = true;
}

// The ciphertext fills the first n bytes of output and the tag the 16 after them: 100 bytes of
// plaintext need 116, with the tag at 100 to 115. The spans do not check this, so the caller must
// supply the full size.
void Hpke::Context::seal(OmbryCrypto::ByteParts associatedData,
                         std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> output) {
    use();
    // The first message's nonce is the base nonce (sequence number 0).
    AesGcm256::seal(key_,
                    std::span<const std::uint8_t, AesGcm256::nonceLength>(baseNonce_.data(),
                                                                          AesGcm256::nonceLength),
                    associatedData, plaintext, output.first(plaintext.size()),
                    output.subspan(plaintext.size()).first<tagLength>());
}

bool Hpke::Context::open(OmbryCrypto::ByteParts associatedData,
                         std::span<const std::uint8_t> ciphertext,
                         std::span<std::uint8_t> plaintext) {
    use();
    // The minimum is tested first because the subtraction is unsigned: 10 - 16 would wrap to a
    // huge size. A mismatch returns before plaintext is touched, but the context is already spent.
    if (ciphertext.size() < tagLength || plaintext.size() != ciphertext.size() - tagLength)
        return false;
    return AesGcm256::open(key_,
                           std::span<const std::uint8_t, AesGcm256::nonceLength>(
                               baseNonce_.data(), AesGcm256::nonceLength),
                           associatedData, ciphertext.first(plaintext.size()),
                           ciphertext.last<tagLength>(), plaintext);
}

Hpke::Sender Hpke::setupBaseSender(const XWing::PublicKey& recipient,
                                   std::span<const std::uint8_t> info) {
    // Only an X-Wing failure is translated; other exceptions, such as one from the key derivation,
    // leave unchanged.
    try {
        auto encapsulation = XWing::encapsulate(recipient);
        return {std::move(encapsulation.ciphertext), keySchedule(encapsulation.sharedSecret, info)};
    } catch (const XWing::Failure&) {
        throw Failure(FailureCase::encapsulationFailed);
    }
}

Hpke::Sender Hpke::setupBaseSender(
    const XWing::PublicKey& recipient, std::span<const std::uint8_t> info,
    std::span<const std::uint8_t, XWing::encapsulationSeedLength> seed) {
    try {
        // A fixed seed repeats the encapsulation, and with the same info also the key and nonce,
        // so a seed must not serve two different messages.
        auto encapsulation = XWing::encapsulate(recipient, seed);
        return {std::move(encapsulation.ciphertext), keySchedule(encapsulation.sharedSecret, info)};
    } catch (const XWing::Failure&) {
        throw Failure(FailureCase::encapsulationFailed);
    }
}

Hpke::Context Hpke::setupBaseRecipient(std::span<const std::uint8_t> encapsulatedKey,
                                       const XWing::PrivateKey& recipient,
                                       std::span<const std::uint8_t> info) {
    try {
        // ML-KEM rejects implicitly: an altered encapsulated key can still yield a shared secret,
        // only a different one. That shows up later, when Context::open returns false.
        return keySchedule(XWing::decapsulate(recipient, encapsulatedKey), info);
    } catch (const XWing::Failure&) {
        throw Failure(FailureCase::decapsulationFailed);
    }
}

}  // namespace VarekSecurity
