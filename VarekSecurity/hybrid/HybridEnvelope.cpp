/*
 * Seals bytes to an X-Wing public key as one self-describing buffer and opens it again with the
 * private key. seal writes the header first, then has a fresh HPKE context authenticate it and
 * append the ciphertext and tag. open checks the framing, rebuilds the context from the
 * encapsulated key in the header and returns the plaintext only if the tag verifies. Both pass
 * their cryptographic work through failingAs, and both must derive the HPKE info from the same
 * label and context.
 */
#include "VarekSecurity/hybrid/HybridEnvelope.h"

#include "platform/crypto/CryptoFailure.h"
#include "VarekSecurity/derivation/LabeledInfo.h"
#include "VarekSecurity/hpke/Hpke.h"
#include "VarekSecurity/mlkem/MlKem768.h"
#include "VarekSecurity/random/SecureRandom.h"

namespace VarekSecurity {

namespace {

using Failure = HybridEnvelope::Failure;

constexpr auto suiteByte =
    static_cast<std::uint8_t>(HybridEnvelope::Suite::xWingMLKEM768X25519SHA256AESGCM256);

// Runs body; a failure of any layer below (HPKE, X-Wing, ML-KEM, random, provider) becomes
// `failure`, so callers see only the envelope's own failures.
template <typename Body>
auto failingAs(const Failure& failure, Body body) -> decltype(body()) {
    try {
        return body();
    } catch (const Hpke::Failure&) {
        throw failure;
    } catch (const XWing::Failure&) {
        throw failure;
    } catch (const MlKem768::Failure&) {
        throw failure;
    } catch (const SecureRandom::Failure&) {
        throw failure;
    } catch (const OmbryCrypto::CryptoFailure&) {
        throw failure;
    }
}

}  // namespace

const char* HybridEnvelope::Failure::what() const noexcept {
    // The shared cases are answered here, which leaves only sealFailed and openFailed for the
    // switch; its default therefore speaks for openFailed.
    if (const auto sentence = sharedSentence()) return sentence;
    switch (failureCase()) {
        case Case::sealFailed:
            return "The data could not be sealed to the recipient's key.";
        default:
            return notOpenedSentence;
    }
}

XWing::PrivateKey HybridEnvelope::generatePrivateKey() {
    return failingAs(Failure::sealFailed(), [] { return XWing::generatePrivateKey(); });
}

std::vector<std::uint8_t> HybridEnvelope::seal(std::span<const std::uint8_t> plaintext,
                                               const XWing::PublicKey& recipient,
                                               std::string_view context,
                                               std::span<const std::uint8_t> associatedData) {
    if (context.empty()) throw Failure::emptyContext();
    return failingAs(Failure::sealFailed(), [&] {
        auto sender = Hpke::setupBaseSender(recipient, labeledInfo(infoLabel, context));
        const auto& encapsulatedKey = sender.encapsulatedKey;
        // The length field has two bytes, so a longer key would be cut off and the header would
        // point to the wrong ciphertext start.
        if (encapsulatedKey.size() > maxEncapsulatedKeyLength) throw Failure::sealFailed();
        const auto headerLength = fixedHeaderLength + encapsulatedKey.size();
        // X-Wing's 1120-byte encapsulated key makes the header 4 + 1120 = 1124 bytes; 10 bytes of
        // plaintext then give 1124 + 10 + 16 = 1150.
        std::vector<std::uint8_t> sealed(headerLength + plaintext.size() + Hpke::tagLength);
        sealed[0] = formatVersion;
        sealed[1] = suiteByte;
        sealed[2] = static_cast<std::uint8_t>(encapsulatedKey.size() >> 8);
        sealed[3] = static_cast<std::uint8_t>(encapsulatedKey.size() & 0xff);
        std::copy(encapsulatedKey.begin(), encapsulatedKey.end(),
                  sealed.begin() + fixedHeaderLength);
        const std::span<std::uint8_t> output(sealed);
        // The header must be complete by now, since its bytes are authenticated as they stand; a
        // later change to any of them would make open fail.
        sender.context.seal({output.first(headerLength), associatedData}, plaintext,
                            output.subspan(headerLength));
        return sealed;
    });
}

std::vector<std::uint8_t> HybridEnvelope::open(std::span<const std::uint8_t> sealed,
                                               const XWing::PrivateKey& recipient,
                                               std::string_view context,
                                               std::span<const std::uint8_t> associatedData) {
    if (context.empty()) throw Failure::emptyContext();
    if (sealed.size() < fixedHeaderLength) throw Failure::malformed();
    // The version is checked before the suite because it decides how the bytes after it are to be
    // read.
    if (sealed[0] != formatVersion) throw Failure::unsupportedVersion(sealed[0]);
    if (sealed[1] != suiteByte) throw Failure::unsupportedSuite(sealed[1]);
    // Length bytes 04 60 give 1024 + 96 = 1120, so the ciphertext starts at 1124. The largest
    // result is 65539, so the sum cannot overflow.
    const std::size_t headerLength = fixedHeaderLength + (std::size_t{sealed[2]} << 8 | sealed[3]);
    // With a 1124-byte header, an input of 1124 bytes is malformed, one of 1130 is openFailed for
    // its short tag, and one of 1140 can open to an empty plaintext.
    if (headerLength >= sealed.size()) throw Failure::malformed();

    const auto header = sealed.first(headerLength);
    const auto ciphertext = sealed.subspan(headerLength);
    // A ciphertext shorter than its tag cannot authenticate.
    if (ciphertext.size() < Hpke::tagLength) throw Failure::openFailed();
    return failingAs(Failure::openFailed(), [&] {
        std::vector<std::uint8_t> plaintext(ciphertext.size() - Hpke::tagLength);
        auto recipientContext = Hpke::setupBaseRecipient(
            header.subspan(fixedHeaderLength), recipient, labeledInfo(infoLabel, context));
        // The header is authenticated as received, so a changed byte in it fails here just like a
        // wrong context or associated data.
        if (!recipientContext.open({header, associatedData}, ciphertext, plaintext)) {
            throw Failure::openFailed();
        }
        return plaintext;
    });
}

}  // namespace VarekSecurity
