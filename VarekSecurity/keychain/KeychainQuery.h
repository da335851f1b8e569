#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VarekSecurity/keychain/KeychainAccessibility.h"

namespace VarekSecurity {

// Which items a query matches with respect to synchronisation.
enum class KeychainSyncMatch : std::uint8_t { localOnly, syncedOnly, any };

// What a keychain call matches on. The account itself never appears in its text form.
struct KeychainQuery {
    // dataProtection: where everything the kit writes lives; legacyFileKeychain: the older
    // keychain, read only for migration.
    enum class Location : std::uint8_t { dataProtection, legacyFileKeychain };

    std::string service;
    std::optional<std::string> account;
    std::optional<std::string> accessGroup;
    KeychainSyncMatch synchronizable = KeychainSyncMatch::localOnly;
    Location location = Location::dataProtection;
    std::optional<KeychainAccessibility> requiredAccessibility;

    // An item of the legacy keychain: no group, local only.
    static KeychainQuery legacyFileKeychain(std::string service, std::string account);

    // "KeychainQuery(service: s, account: <set>|*, group: g|-, sync: m, location: l)".
    std::string description() const;

    bool operator==(const KeychainQuery&) const = default;
};

}  // namespace VarekSecurity
