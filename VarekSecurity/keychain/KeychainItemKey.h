#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "VarekSecurity/keychain/KeychainQuery.h"

namespace VarekSecurity {

// The name of one generic-password item: service, account and access group. Its text form
// never shows the account.
struct KeychainItemKey {
    static constexpr std::size_t serviceLimit = 255;      // UTF-8 bytes
    static constexpr std::size_t accountLimit = 4096;     // UTF-8 bytes
    static constexpr std::size_t accessGroupLimit = 255;  // UTF-8 bytes

    std::string service;
    std::string account;
    std::string accessGroup;

    // Checks service, account and group in that order (KeychainError::invalidKey).
    void validate() const;
    KeychainQuery query(KeychainSyncMatch synchronizable,
                        KeychainQuery::Location location = KeychainQuery::Location::dataProtection) const;
    // "KeychainItemKey(service: s, group: g)".
    std::string description() const;

    bool operator==(const KeychainItemKey&) const = default;
};

// Refuses an empty field ("<name> is empty") or one longer than maxBytes ("<name> exceeds
// <maxBytes> bytes") with KeychainError::invalidKey.
void validateKeychainField(std::string_view value, std::string_view name, std::size_t maxBytes);

}  // namespace VarekSecurity
