// Accessibility classes: names, attribute values and the device-only rule.
#include "VarekSecurity/keychain/KeychainAccessibility.h"

#include "platform/keychain/KeychainItem.h"
#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {
namespace {

// An entry's position is its only link to a case, so the order must follow the enumeration: the
// second string belongs to afterFirstUnlockThisDeviceOnly. Changing a spelling would stop values
// coded earlier from decoding.
constexpr RawValueTable<KeychainAccessibility, 5> names{{
    "whenUnlockedThisDeviceOnly",
    "afterFirstUnlockThisDeviceOnly",
    "whenPasscodeSetThisDeviceOnly",
    "whenUnlocked",
    "afterFirstUnlock",
}};

// Same order as names. Two entries exchanged here would give items the wrong protection without
// any error.
constexpr RawValueTable<KeychainAccessibility, 5> attributeValues{{
    OmbryKeychain::accessibleWhenUnlockedThisDeviceOnly,
    OmbryKeychain::accessibleAfterFirstUnlockThisDeviceOnly,
    OmbryKeychain::accessibleWhenPasscodeSetThisDeviceOnly,
    OmbryKeychain::accessibleWhenUnlocked,
    OmbryKeychain::accessibleAfterFirstUnlock,
}};

}  // namespace

std::string_view rawValue(KeychainAccessibility accessibility) {
    return names.text(accessibility);
}

std::optional<KeychainAccessibility> keychainAccessibility(std::string_view rawValue) {
    return names.find(rawValue);
}

// The cases are compared by name, so the order of the enumeration does not matter here. A new
// device-only case counts as false until it is added.
bool isThisDeviceOnly(KeychainAccessibility accessibility) {
    return accessibility == KeychainAccessibility::whenUnlockedThisDeviceOnly ||
           accessibility == KeychainAccessibility::afterFirstUnlockThisDeviceOnly ||
           accessibility == KeychainAccessibility::whenPasscodeSetThisDeviceOnly;
}

std::string_view securityAttributeValue(KeychainAccessibility accessibility) {
    return attributeValues.text(accessibility);
}

// Searches the table that securityAttributeValue reads, so the two stay inverse as long as its
// values differ.
std::optional<KeychainAccessibility> keychainAccessibilityOfAttribute(std::string_view value) {
    return attributeValues.find(value);
}

}  // namespace VarekSecurity
