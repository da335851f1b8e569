#include "VarekSecurity/envelope/Envelope.h"

#include "VarekSecurity/derivation/LabeledInfo.h"
#include "VarekSecurity/random/SecureRandom.h"
#include "platform/crypto/AesGcm256.h"
#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/HkdfSha256.h"

namespace VarekSecurity {

namespace {

using Failure = Envelope::Failure;
using OmbryCrypto::AesGcm256;
using OmbryCrypto::CryptoFailure;

static_assert(Envelope::nonceLength == AesGcm256::nonceLength);
static_assert(Envelope::tagLength == AesGcm256::tagLength);
static_assert(Envelope::masterKeyByteCount == AesGcm256::keyLength);

constexpr auto suiteByte = static_cast<std::uint8_t>(Envelope::Suite::aesGCM256HKDFSHA256);

void checkKeyAndContext(const SymmetricKey& masterKey, std::string_view context) {
    if (masterKey.byteCount() != Envelope::masterKeyByteCount) {
        throw Failure::invalidKeySize(static_cast<std::int64_t>(masterKey.bitCount()));
    }
    if (context.empty()) throw Failure::emptyContext();
}

OmbryCrypto::SecretBytes messageKey(const SymmetricKey& masterKey,
                                    std::span<const std::uint8_t> salt, std::string_view context) {
    return OmbryCrypto::HkdfSha256::derive(
        masterKey.bytes(), salt, labeledInfo(Envelope::infoLabel, context), AesGcm256::keyLength);
}

}  // namespace

const char* Envelope::Failure::what() const noexcept {
    if (const auto sentence = sharedSentence()) return sentence;
    switch (failureCase()) {
        case Case::invalidKeySize:
            return "The encryption key has the wrong size.";
        case Case::authenticationFailed:
            return notOpenedSentence;
        case Case::randomFailure:
            return "The system random generator failed.";
        default:
            return notOpenedSentence;
    }
}

namespace {

// Seals plaintext into output (overhead + n bytes); the plaintext may be output's own ciphertext
// region. Wipes output on failure.
void sealInto(std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> output,
              const SymmetricKey& masterKey, std::string_view context,
              std::span<const std::uint8_t> associatedData) {
    try {
        const auto salt = SecureRandom::bytes(Envelope::saltLength);
        output[0] = Envelope::formatVersion;
        output[1] = suiteByte;
        std::copy(salt.begin(), salt.end(), output.begin() + 2);
    } catch (const SecureRandom::Failure&) {
        OmbryCrypto::cleanse(output.data(), output.size());
        throw Failure::randomFailure();
    }
    const auto header = output.first<Envelope::headerLength>();
    const auto nonce = output.subspan<Envelope::headerLength, Envelope::nonceLength>();
    const auto ciphertext = output.subspan(Envelope::plaintextOffset, plaintext.size());
    const auto tag = output.last<Envelope::tagLength>();
    try {
        const auto key = messageKey(masterKey, header.subspan<2>(), context);
        AesGcm256::drawNonce(nonce);
        AesGcm256::seal(key, nonce, {header, associatedData}, plaintext, ciphertext, tag);
    } catch (const CryptoFailure& failure) {
        OmbryCrypto::cleanse(output.data(), output.size());
        if (failure.failureCase() == CryptoFailure::Case::randomFailure) {
            throw Failure::randomFailure();
        }
        throw Failure::malformed();
    }
}

}  // namespace

std::vector<std::uint8_t> Envelope::seal(std::span<const std::uint8_t> plaintext,
                                         const SymmetricKey& masterKey, std::string_view context,
                                         std::span<const std::uint8_t> associatedData) {
    checkKeyAndContext(masterKey, context);
    std::vector<std::uint8_t> envelope(overhead + plaintext.size());
    sealInto(plaintext, envelope, masterKey, context, associatedData);
    return envelope;
}

void Envelope::sealInPlace(std::span<std::uint8_t> envelope, const SymmetricKey& masterKey,
                           std::string_view context, std::span<const std::uint8_t> associatedData) {
    checkKeyAndContext(masterKey, context);
    if (envelope.size() < overhead) throw Failure::malformed();
    const auto plaintext = envelope.subspan(plaintextOffset, envelope.size() - overhead);
    sealInto(plaintext, envelope, masterKey, context, associatedData);
}

std::vector<std::uint8_t> Envelope::open(std::span<const std::uint8_t> envelope,
                                         const SymmetricKey& masterKey, std::string_view context,
                                         std::span<const std::uint8_t> associatedData) {
    checkKeyAndContext(masterKey, context);
    if (envelope.size() < 2) throw Failure::malformed();
    if (envelope[0] != formatVersion) throw Failure::unsupportedVersion(envelope[0]);
    if (envelope[1] != suiteByte) throw Failure::unsupportedSuite(envelope[1]);
    if (envelope.size() < overhead) throw Failure::malformed();

    const auto header = envelope.first<headerLength>();
    const auto nonce = envelope.subspan<headerLength, nonceLength>();
    const auto ciphertext =
        envelope.subspan(headerLength + nonceLength, envelope.size() - overhead);
    const auto tag = envelope.last<tagLength>();
    std::vector<std::uint8_t> plaintext(ciphertext.size());
    bool verified = false;
    try {
        const auto key = messageKey(masterKey, header.subspan<2>(), context);
        verified =
            AesGcm256::open(key, nonce, {header, associatedData}, ciphertext, tag, plaintext);
    } catch (const CryptoFailure&) {
        throw Failure::malformed();
    }
    if (!verified) throw Failure::authenticationFailed();
    return plaintext;
}

}  // namespace VarekSecurity
