// Keychain policies: validation, presets and text form.
#include "VarekSecurity/keychain/KeychainPolicy.h"

#include "VarekSecurity/keychain/KeychainError.h"

namespace VarekSecurity {

// Builds policies and gives their text and hash. make tests its rules in a fixed order and throws
// at the first broken one. The presets use the private constructor directly and skip those tests,
// so a changed or added preset has to be held against the rules by hand.
KeychainPolicy KeychainPolicy::make(KeychainAccessibility accessibility,
                                    KeychainProtection protection, bool synchronizable) {
    const bool deviceOnly = isThisDeviceOnly(accessibility);
    // With several rules broken the earliest wins: a synchronizable, device-only policy with
    // userPresence gets this message and not the next one.
    if (synchronizable && deviceOnly) {
        throw KeychainError::invalidPolicy("a synchronizable item cannot use a ThisDeviceOnly class");
    }
    if (synchronizable && protection != KeychainProtection::none) {
        throw KeychainError::invalidPolicy("a synchronizable item cannot require user presence");
    }
    // A synchronizable policy that gets this far has no user check, so this catches only local
    // policies.
    if (!deviceOnly && protection != KeychainProtection::none) {
        throw KeychainError::invalidPolicy("a user-presence item must be device-bound");
    }
    return {accessibility, protection, synchronizable};
}

KeychainPolicy KeychainPolicy::defaultPolicy() {
    return {KeychainAccessibility::whenUnlockedThisDeviceOnly, KeychainProtection::none, false};
}

KeychainPolicy KeychainPolicy::afterFirstUnlockDeviceOnly() {
    return {KeychainAccessibility::afterFirstUnlockThisDeviceOnly, KeychainProtection::none, false};
}

KeychainPolicy KeychainPolicy::userPresenceDeviceOnly() {
    return {KeychainAccessibility::whenUnlockedThisDeviceOnly, KeychainProtection::userPresence,
            false};
}

KeychainPolicy KeychainPolicy::biometryCurrentSetDeviceOnly() {
    return {KeychainAccessibility::whenPasscodeSetThisDeviceOnly,
            KeychainProtection::biometryCurrentSet, false};
}

// Neither device only nor synchronized, so isDeviceBound is false although the item is not
// synchronised.
KeychainPolicy KeychainPolicy::afterFirstUnlockRestorable() {
    return {KeychainAccessibility::afterFirstUnlock, KeychainProtection::none, false};
}

KeychainPolicy KeychainPolicy::synchronized() {
    return {KeychainAccessibility::afterFirstUnlock, KeychainProtection::none, true};
}

bool KeychainPolicy::isDeviceBound() const {
    // For policies that keep the class's rules the first test already implies the second, since a
    // synchronizable policy is never device only.
    return isThisDeviceOnly(accessibility_) && !synchronizable_;
}

std::string KeychainPolicy::description() const {
    return "KeychainPolicy(" + std::string(rawValue(accessibility_)) +
           ", protection: " + std::string(rawValue(protection_)) +
           ", synchronizable: " + (synchronizable_ ? "true" : "false") + ")";
}

std::size_t KeychainPolicy::hash() const {
    // Protection (0 to 3) times 2 plus the flag is at most 7, which stays below the step of 16
    // between accessibilities, so different policies get different hashes. For example,
    // biometryCurrentSet without synchronisation adds 6.
    return static_cast<std::size_t>(accessibility_) * 16 + static_cast<std::size_t>(protection_) * 2 +
           (synchronizable_ ? 1 : 0);
}

}  // namespace VarekSecurity
