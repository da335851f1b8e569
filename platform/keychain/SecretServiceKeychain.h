#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/keychain/KeychainItem.h"

// The keychain over the Secret Service (the user's keyring, reached on the session bus): search,
// add, update and delete of generic-password items, answering with the result codes of
// KeychainStatus.h and never throwing.
//
// Invariants: in the current location no two items of ours share a name (service, account,
// access group, synchronisation). The Secret Service itself allows duplicates, so every add and
// rename checks and writes under a per-user lock file, and a search answers oldest first, so the
// oldest of any duplicates another writer slipped in is the one every reader sees. A locked
// keyring answers interactionNotAllowed; nothing here ever asks the user to unlock it. Accounts,
// groups and data never appear in a message.
namespace OmbryKeychain::SecretServiceKeychain {

// Largest item data the keyring takes; larger data is refused with Status::parameter.
inline constexpr std::size_t itemDataLimit = 65'536;

// Whether the keyring can serve items now.
enum class Availability : std::uint8_t {
    reachable,    // a default keyring is there and unlocked
    locked,       // the default keyring is locked
    unreachable,  // no Secret Service on the session bus, or no default keyring
};
Availability probe();

// Why the keyring cannot serve items, for a person to act on.
enum class Cause : std::uint8_t {
    none,              // it can: a default keyring is there and unlocked
    noSessionBus,      // no session bus could be reached
    noProvider,        // nothing on the session bus provides or can start the Secret Service
    noDefaultKeyring,  // the Secret Service runs, but has no default keyring
    locked,            // the default keyring is locked
    unanswered,        // the session bus or the Secret Service did not answer in time
};
// Asks the session bus, then the Secret Service; never unlocks or creates anything.
Cause diagnose();

// Matching items, oldest first, at most options.limit of them. itemNotFound when none match.
std::int32_t copyMatching(const ItemQuery& query, const MatchOptions& options,
                          std::vector<ItemRecord>& results);

// Adds an item named by the query (its account set, its synchronisation localOnly or
// syncedOnly, no accessible attribute) with the given accessibility. duplicateItem when an item
// of that name exists.
std::int32_t add(const ItemQuery& name, std::span<const std::uint8_t> data,
                 const AccessControl& access);

// Changes every matching item (limited to itemList when that is not empty). A change of name
// answers duplicateItem when another item already has the new name.
std::int32_t update(const ItemQuery& query, const std::vector<std::string>& itemList,
                    const ItemChanges& changes);

// Deletes every matching item (limited to itemList when that is not empty).
std::int32_t remove(const ItemQuery& query, const std::vector<std::string>& itemList);

// The access control of an accessibility class with user checks (flags, 0 for none). Nothing
// when the flags ask for a check: the Secret Service hands out items to any caller of the
// user's session and cannot enforce one.
std::optional<AccessControl> createAccessControl(std::string_view accessible,
                                                 std::uint32_t flags);

}  // namespace OmbryKeychain::SecretServiceKeychain
