#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "VarekSecurity/keychain/KeychainAccessibility.h"
#include "VarekSecurity/keychain/KeychainProtection.h"

namespace VarekSecurity {

// When a device key may be used.
enum class SecureEnclaveGate : std::uint8_t { silent, userPresence, biometryCurrentSet };

inline constexpr std::array<SecureEnclaveGate, 3> allSecureEnclaveGates = {
    SecureEnclaveGate::silent, SecureEnclaveGate::userPresence,
    SecureEnclaveGate::biometryCurrentSet};

std::string_view rawValue(SecureEnclaveGate gate);
std::optional<SecureEnclaveGate> secureEnclaveGate(std::string_view rawValue);

// A gate's access rule: when unlocked on this device only, with the access-control flag word
// (private-key usage, bit 30, plus the gate's check).
struct SecureEnclaveAccessControl {
    static constexpr std::uint32_t privateKeyUsage = 1u << 30;
    static constexpr std::uint32_t userPresence = 1u << 0;
    static constexpr std::uint32_t biometryCurrentSet = 1u << 3;

    KeychainAccessibility accessibility = KeychainAccessibility::whenUnlockedThisDeviceOnly;
    std::uint32_t flags = 0;

    // The rule of a gate. (Making it needs no platform call here, so it never fails.)
    static SecureEnclaveAccessControl of(SecureEnclaveGate gate);
    bool operator==(const SecureEnclaveAccessControl&) const = default;
};

// The keychain protection a software key record carries for a gate.
KeychainProtection itemProtection(SecureEnclaveGate gate);

// Hardware key storage. This machine has no secure enclave: both answers are false, device keys
// are kept in software and factors cannot be created.
struct SecureEnclaveSupport {
    static bool isAvailable();
    // Whether a hardware key can really be made here; probed once per process.
    static bool isUsable();
};

}  // namespace VarekSecurity
