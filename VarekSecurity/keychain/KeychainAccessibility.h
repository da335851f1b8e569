#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace VarekSecurity {

// When a keychain item may be read, and whether it stays on this device.
enum class KeychainAccessibility : std::uint8_t {
    whenUnlockedThisDeviceOnly,
    afterFirstUnlockThisDeviceOnly,
    whenPasscodeSetThisDeviceOnly,
    whenUnlocked,
    afterFirstUnlock,
};

inline constexpr std::array<KeychainAccessibility, 5> allKeychainAccessibilities = {
    KeychainAccessibility::whenUnlockedThisDeviceOnly,
    KeychainAccessibility::afterFirstUnlockThisDeviceOnly,
    KeychainAccessibility::whenPasscodeSetThisDeviceOnly,
    KeychainAccessibility::whenUnlocked,
    KeychainAccessibility::afterFirstUnlock,
};

// The case name, which is also its coded form.
std::string_view rawValue(KeychainAccessibility accessibility);
// Decoding: exactly a case name, nothing otherwise.
std::optional<KeychainAccessibility> keychainAccessibility(std::string_view rawValue);

bool isThisDeviceOnly(KeychainAccessibility accessibility);

// The value an item carries in the keychain, and back (nothing for an unknown value).
std::string_view securityAttributeValue(KeychainAccessibility accessibility);
std::optional<KeychainAccessibility> keychainAccessibilityOfAttribute(std::string_view value);

}  // namespace VarekSecurity
