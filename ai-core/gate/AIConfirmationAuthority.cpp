/*
 * Issues and checks the receipts that tie a person's confirmation to one proposal. Both directions
 * rebuild the same byte message from the proposal and run HMAC-SHA-256 over it with the
 * authority's key, so a change to a field in the message makes the receipt fail. A
 * default-constructed authority draws its own random key, and its receipts do not verify under
 * another's.
 */
#include "ai-core/gate/AIConfirmationAuthority.h"

#include <charconv>
#include <span>

#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/HmacSha256.h"
#include "platform/crypto/SecretBytes.h"
#include "platform/crypto/Sha256.h"
#include "platform/crypto/SystemRandom.h"

namespace VarekAICore {

namespace {

OmbryCrypto::SymmetricKey randomKey() {
    OmbryCrypto::SecretBytes bytes(AIConfirmationAuthority::keyLength);
    // Throws rather than go on with a key the random source did not fill.
    if (OmbryCrypto::SystemRandom::fill(bytes) != 0)
        throw OmbryCrypto::CryptoFailure(OmbryCrypto::CryptoFailure::Case::randomFailure);
    return OmbryCrypto::SymmetricKey(std::move(bytes));
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

AIConfirmationAuthority::AIConfirmationAuthority() : key_(randomKey()) {}

std::string AIConfirmationAuthority::dateText(double secondsSince1970) {
    // Fixed notation keeps the text positional; to_chars never reads the process locale.
    char buffer[400];
    auto written =
        std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    // A whole number has no point in this form, so 1700000000 becomes "1700000000.0" while 0.5
    // stays "0.5".
    if (text.find_first_of(".na") == std::string::npos)
        text += ".0";  // "inf" and "nan" stay as they are
    return text;
}

// Any change to the order, separators or number format here changes the tag, so receipts already
// issued stop verifying.
std::string AIConfirmationAuthority::message(const AIActionProposal& proposal) {
    constexpr char separator = '\0';
    std::string message = proposal.id.text();
    message += separator;
    message += std::to_string(proposal.turn.value);
    message += separator;
    message += proposal.effect.rawValue;
    message += separator;
    const char nul = separator;
    // The zero byte keeps name and arguments apart, so "ab" with "c" and "a" with "bc" hash
    // differently. The digest has a fixed length, so zero bytes within it do not blur the field's
    // end.
    auto digest = OmbryCrypto::Sha256::digest({bytesOf(proposal.call.name),
                                               bytesOf(std::string_view(&nul, 1)),
                                               bytesOf(proposal.call.argumentsJSON())});
    message.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    message += separator;
    // The set iterates in sorted order, so equal sets give the same text however they were filled.
    AIToolValue::Array classes;
    for (const auto& dataClass : proposal.dataClasses)
        classes.push_back(AIToolValue::string(dataClass.rawValue));
    message += AIToolValue::array(std::move(classes)).jsonText();
    message += separator;
    message += dateText(proposal.expiresAt);
    return message;
}

AIConfirmationReceipt AIConfirmationAuthority::receipt(const AIActionProposal& proposal) const {
    auto tag = OmbryCrypto::HmacSha256::code(key_.bytes(), bytesOf(message(proposal)));
    return AIConfirmationReceipt{proposal.id, std::vector<std::uint8_t>(tag.begin(), tag.end())};
}

bool AIConfirmationAuthority::verifies(const AIConfirmationReceipt& receipt,
                                       const AIActionProposal& proposal) const {
    // A receipt for another proposal is turned away before any hashing.
    if (receipt.proposalID != proposal.id) return false;
    return OmbryCrypto::HmacSha256::isValid(key_.bytes(), bytesOf(message(proposal)), receipt.tag);
}

}  // namespace VarekAICore
