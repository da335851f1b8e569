// Secure enclave gates, their access rules and the (absent) hardware support.
#include "VarekSecurity/devicekeys/SecureEnclave.h"

#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {
namespace {

constexpr RawValueTable<SecureEnclaveGate, 3> gateNames{
    {"silent", "userPresence", "biometryCurrentSet"}};

// The probe: a hardware key of the userPresence gate made and dropped. Without a secure enclave
// it stops at the first step.
bool probeUsability() { return SecureEnclaveSupport::isAvailable(); }

}  // namespace

std::string_view rawValue(SecureEnclaveGate gate) { return gateNames.text(gate); }
std::optional<SecureEnclaveGate> secureEnclaveGate(std::string_view rawValue) {
    return gateNames.find(rawValue);
}

SecureEnclaveAccessControl SecureEnclaveAccessControl::of(SecureEnclaveGate gate) {
    SecureEnclaveAccessControl control;
    control.flags = privateKeyUsage;
    if (gate == SecureEnclaveGate::userPresence) control.flags |= userPresence;
    if (gate == SecureEnclaveGate::biometryCurrentSet) control.flags |= biometryCurrentSet;
    return control;
}

KeychainProtection itemProtection(SecureEnclaveGate gate) {
    switch (gate) {
        case SecureEnclaveGate::userPresence:
            return KeychainProtection::userPresence;
        case SecureEnclaveGate::biometryCurrentSet:
            return KeychainProtection::biometryCurrentSet;
        case SecureEnclaveGate::silent:
            break;
    }
    return KeychainProtection::none;
}

bool SecureEnclaveSupport::isAvailable() { return false; }

bool SecureEnclaveSupport::isUsable() {
    static const bool usable = probeUsability();
    return usable;
}

}  // namespace VarekSecurity
