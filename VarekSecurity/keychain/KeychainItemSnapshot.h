#pragma once

#include <optional>
#include <string>

#include "VarekSecurity/keychain/KeychainAccessibility.h"
#include "platform/keychain/KeychainItem.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"

namespace VarekSecurity {

// What a read tells about one item. The protection of an item cannot be read back.
struct KeychainItemSnapshot {
    std::string account;
    std::optional<OmbryKeychain::SecretBytes> data;       // only when the read asked for it
    std::optional<KeychainAccessibility> accessibility;  // absent when missing or unknown
    bool synchronizable = false;
    std::optional<std::string> accessGroup;

    // The stored accessibility is present and equals the policy's, and so does synchronisation.
    bool matches(const KeychainPolicy& policy) const {
        return accessibility && *accessibility == policy.accessibility() &&
               synchronizable == policy.synchronizable();
    }

    bool operator==(const KeychainItemSnapshot&) const = default;
};

}  // namespace VarekSecurity
