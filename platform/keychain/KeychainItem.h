#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/SecretBytes.h"

// What names, matches and describes a generic-password item of the keychain.
//
// Items live in one of two places: the current keychain, where an item's name (service, account,
// access group, synchronisation) is unique, and the legacy keychain, which is only read and
// migrated from and where one name may answer with several items.
namespace OmbryKeychain {

// Secret bytes: item data as it travels between the keyring and its owner, wiped when released.
using SecretBytes = OmbryCrypto::SecretBytes;

enum class Location : std::uint8_t { current, legacy };

enum class SyncMatch : std::uint8_t { localOnly, syncedOnly, any };

// The attributes a call matches on (or, for an add, the item's name). Absent fields match any.
struct ItemQuery {
    std::string service;
    std::optional<std::string> account;
    std::optional<std::string> accessGroup;
    SyncMatch synchronizable = SyncMatch::any;
    std::optional<std::string> accessible;
    Location location = Location::current;
};

// How many items a search gives back and what it carries.
struct MatchOptions {
    static constexpr std::size_t unlimited = 0;
    std::size_t limit = 1;
    bool returnData = false;
    // When not empty, only these items (references from an earlier search) can match.
    std::vector<std::string> itemList;
};

// One item as a search returns it; the oldest first.
struct ItemRecord {
    std::string reference;  // stable while the item exists; usable in MatchOptions::itemList
    std::string service;
    std::optional<std::string> account;
    std::optional<std::string> accessGroup;
    std::optional<std::string> accessible;
    bool synchronizable = false;
    std::optional<SecretBytes> data;  // only when asked for
};

// What an update changes; absent fields stay.
struct ItemChanges {
    std::optional<std::string> service;
    std::optional<std::string> account;
    std::optional<std::string> accessGroup;
    std::optional<bool> synchronizable;
    std::optional<std::string> accessible;
    std::optional<SecretBytes> data;
};

// How an item may be read: an accessibility class with user checks. The keyring here can only
// keep an accessibility class: it cannot ask for the owner before handing out an item.
struct AccessControl {
    std::string accessible;
};

// The five accessibility classes an item may carry, by their attribute values.
inline constexpr const char* accessibleWhenUnlockedThisDeviceOnly =
    "kSecAttrAccessibleWhenUnlockedThisDeviceOnly";
inline constexpr const char* accessibleAfterFirstUnlockThisDeviceOnly =
    "kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly";
inline constexpr const char* accessibleWhenPasscodeSetThisDeviceOnly =
    "kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly";
inline constexpr const char* accessibleWhenUnlocked = "kSecAttrAccessibleWhenUnlocked";
inline constexpr const char* accessibleAfterFirstUnlock = "kSecAttrAccessibleAfterFirstUnlock";

}  // namespace OmbryKeychain
