#pragma once

#include <cstddef>
#include <string>

#include "VarekSecurity/keychain/KeychainAccessibility.h"
#include "VarekSecurity/keychain/KeychainProtection.h"

namespace VarekSecurity {

// How an item may be read (accessibility and user check) and whether it is synchronised to the
// user's other devices.
//
// Invariants (checked by make, met by every preset): a synchronizable policy uses neither a
// device-only accessibility nor a user check; a policy with a user check is device only.
class KeychainPolicy {
  public:
    // The policy, or KeychainError::invalidPolicy naming the first broken rule.
    static KeychainPolicy make(KeychainAccessibility accessibility, KeychainProtection protection,
                               bool synchronizable);

    // Presets; the application uses only defaultPolicy.
    static KeychainPolicy defaultPolicy();
    static KeychainPolicy afterFirstUnlockDeviceOnly();
    static KeychainPolicy userPresenceDeviceOnly();
    static KeychainPolicy biometryCurrentSetDeviceOnly();
    static KeychainPolicy afterFirstUnlockRestorable();
    static KeychainPolicy synchronized();

    KeychainAccessibility accessibility() const { return accessibility_; }
    KeychainProtection protection() const { return protection_; }
    bool synchronizable() const { return synchronizable_; }
    // Device-only accessibility and not synchronised.
    bool isDeviceBound() const;
    // "KeychainPolicy(<accessibility>, protection: <protection>, synchronizable: <bool>)".
    std::string description() const;

    bool operator==(const KeychainPolicy&) const = default;
    std::size_t hash() const;

  private:
    constexpr KeychainPolicy(KeychainAccessibility accessibility, KeychainProtection protection,
                             bool synchronizable)
        : accessibility_(accessibility), protection_(protection), synchronizable_(synchronizable) {}

    KeychainAccessibility accessibility_;
    KeychainProtection protection_;
    bool synchronizable_;
};

}  // namespace VarekSecurity
