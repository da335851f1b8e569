#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/crypto/P256Signing.h"
#include "platform/crypto/SecretBytes.h"
#include "VarekSecurity/keychain/AuthContext.h"

namespace VarekSecurity {

// A P-256 ECDSA key bound to this machine, as its stored record describes it.
//
// Stored record: one tag byte (0x01 hardware, 0x02 software) and the key's representation (for
// software keys the 32-byte raw private scalar). Every operation throws DeviceKeyError only.
struct DeviceSigningKey {
    enum class Backing : std::uint8_t { secureEnclave, software };

    static constexpr std::uint8_t secureEnclaveTag = 0x01;
    static constexpr std::uint8_t softwareTag = 0x02;

    Backing backing = Backing::software;
    OmbryCrypto::P256Signing::PublicKey publicKey{};
    OmbryCrypto::SecretBytes representation;

    // Decodes a stored record: keyUseFailed for an invalidated context, malformedKey for an
    // empty record, an unknown tag or key bytes that are not a key (a hardware record cannot be
    // opened on this machine and is malformedKey too).
    static DeviceSigningKey fromStoredRepresentation(std::span<const std::uint8_t> record,
                                                     AuthContext* authContext = nullptr);
    // A new software key.
    static DeviceSigningKey makeSoftware();

    // The record this key is stored as.
    OmbryCrypto::SecretBytes storedRepresentation() const;
    // The DER-encoded ECDSA signature over the SHA-256 digest of the message; keyUseFailed for
    // an invalidated context or a key that cannot sign.
    std::vector<std::uint8_t> signature(std::span<const std::uint8_t> message,
                                        AuthContext* authContext = nullptr) const;
};

}  // namespace VarekSecurity
