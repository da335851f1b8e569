// The secure-enclave factor: creation, derivation and its coded form.
#include "VarekSecurity/devicekeys/SecureEnclaveFactor.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/crypto/Base64.h"
#include "VarekSecurity/devicekeys/DeviceKeyError.h"
#include "VarekSecurity/devicekeys/SecureEnclave.h"
#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {
namespace {

static_assert(SecureEnclaveFactor::saltLabel.size() == 38);

constexpr RawValueTable<SecureEnclaveFactor::Presence, 2> presenceNames{
    {"userPresence", "biometryCurrentSet"}};

std::vector<std::uint8_t> bytesOf(const nlohmann::json& json, const char* member) {
    auto bytes = OmbryCrypto::Base64::decode(json.at(member).get<std::string>());
    if (!bytes) throw std::invalid_argument(std::string(member) + " is not Base64");
    return std::move(*bytes);
}

}  // namespace

SecureEnclaveFactor SecureEnclaveFactor::create(Presence, std::string) {
    if (!SecureEnclaveSupport::isAvailable()) {
        throw DeviceKeyError(DeviceKeyError::Case::secureEnclaveUnavailable);
    }
    throw DeviceKeyError(DeviceKeyError::Case::keyCreationFailed);
}

OmbryCrypto::SecretBytes SecureEnclaveFactor::deriveKey(AuthContext* authContext) const {
    if (authContext != nullptr && authContext->isInvalidated()) {
        throw DeviceKeyError(DeviceKeyError::Case::keyUseFailed);
    }
    if (!SecureEnclaveSupport::isAvailable()) {
        throw DeviceKeyError(DeviceKeyError::Case::secureEnclaveUnavailable);
    }
    throw DeviceKeyError(DeviceKeyError::Case::keyUseFailed);
}

nlohmann::json SecureEnclaveFactor::toJson() const {
    return {{"keyRepresentation", OmbryCrypto::Base64::encode(keyRepresentation)},
            {"peerPublicKey", OmbryCrypto::Base64::encode(peerPublicKey)},
            {"context", context}};
}

SecureEnclaveFactor SecureEnclaveFactor::fromJson(const nlohmann::json& json) {
    return {bytesOf(json, "keyRepresentation"), bytesOf(json, "peerPublicKey"),
            json.at("context").get<std::string>()};
}

std::string_view rawValue(SecureEnclaveFactor::Presence presence) {
    return presenceNames.text(presence);
}
std::optional<SecureEnclaveFactor::Presence> secureEnclavePresence(std::string_view rawValue) {
    return presenceNames.find(rawValue);
}

}  // namespace VarekSecurity
