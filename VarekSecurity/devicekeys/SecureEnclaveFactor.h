#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/crypto/SecretBytes.h"
#include "VarekSecurity/keychain/AuthContext.h"

namespace VarekSecurity {

// A symmetric key that only this machine's secure enclave can recompute, after the owner's
// presence: ECDH between a hardware key-agreement key and a peer public key, then HKDF-SHA256
// with the fixed salt label and the context as info. A plain value the host persists (JSON:
// "keyRepresentation", "peerPublicKey" as Base64, "context"). Operations throw DeviceKeyError.
// This machine has no secure enclave: create and deriveKey fail with secureEnclaveUnavailable.
struct SecureEnclaveFactor {
    enum class Presence : std::uint8_t { userPresence, biometryCurrentSet };

    // Version 1's salt label; never changed.
    static constexpr std::string_view saltLabel = "varek.secure-enclave-factor.v1.salt.00";
    static constexpr std::size_t keyLength = 32;

    std::vector<std::uint8_t> keyRepresentation;
    std::vector<std::uint8_t> peerPublicKey;  // X9.63 uncompressed, 65 bytes
    std::string context;

    static SecureEnclaveFactor create(Presence presence, std::string context);
    OmbryCrypto::SecretBytes deriveKey(AuthContext* authContext = nullptr) const;

    nlohmann::json toJson() const;
    // Throws nlohmann::json::exception for a missing member or one of the wrong type, and
    // std::invalid_argument for a byte field that is not Base64.
    static SecureEnclaveFactor fromJson(const nlohmann::json& json);

    bool operator==(const SecureEnclaveFactor&) const = default;
};

std::string_view rawValue(SecureEnclaveFactor::Presence presence);
std::optional<SecureEnclaveFactor::Presence> secureEnclavePresence(std::string_view rawValue);

}  // namespace VarekSecurity
