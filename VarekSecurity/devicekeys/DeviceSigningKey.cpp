// Device signing keys: stored records and signatures.
#include "VarekSecurity/devicekeys/DeviceSigningKey.h"

#include "platform/crypto/CryptoFailure.h"
#include "VarekSecurity/devicekeys/DeviceKeyError.h"

namespace VarekSecurity {
namespace {

using Case = DeviceKeyError::Case;
using OmbryCrypto::P256Signing;

void requireUsableContext(AuthContext* authContext) {
    if (authContext != nullptr && authContext->isInvalidated()) throw DeviceKeyError(Case::keyUseFailed);
}

}  // namespace

DeviceSigningKey DeviceSigningKey::fromStoredRepresentation(std::span<const std::uint8_t> record,
                                                            AuthContext* authContext) {
    requireUsableContext(authContext);
    if (record.empty()) throw DeviceKeyError(Case::malformedKey);
    const auto body = record.subspan(1);
    // No secure enclave here to open a hardware record.
    if (record.front() != softwareTag) throw DeviceKeyError(Case::malformedKey);
    const auto publicKey = P256Signing::publicKey(body);
    if (!publicKey) throw DeviceKeyError(Case::malformedKey);
    return {Backing::software, *publicKey, OmbryCrypto::SecretBytes(body.begin(), body.end())};
}

DeviceSigningKey DeviceSigningKey::makeSoftware() {
    try {
        auto scalar = P256Signing::generatePrivateKey();
        const auto publicKey = P256Signing::publicKey(scalar);
        if (!publicKey) throw DeviceKeyError(Case::keyCreationFailed);
        return {Backing::software, *publicKey, std::move(scalar)};
    } catch (const OmbryCrypto::CryptoFailure&) {
        throw DeviceKeyError(Case::keyCreationFailed);
    }
}

OmbryCrypto::SecretBytes DeviceSigningKey::storedRepresentation() const {
    OmbryCrypto::SecretBytes record;
    record.reserve(representation.size() + 1);
    record.push_back(backing == Backing::software ? softwareTag : secureEnclaveTag);
    record.insert(record.end(), representation.begin(), representation.end());
    return record;
}

std::vector<std::uint8_t> DeviceSigningKey::signature(std::span<const std::uint8_t> message,
                                                      AuthContext* authContext) const {
    requireUsableContext(authContext);
    if (backing != Backing::software) throw DeviceKeyError(Case::keyUseFailed);
    auto signed_ = P256Signing::sign(representation, message);
    if (!signed_) throw DeviceKeyError(Case::keyUseFailed);
    return std::move(*signed_);
}

}  // namespace VarekSecurity
