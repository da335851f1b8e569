// The keychain backend: kit queries and policies as keyring items.
#include "VarekSecurity/keychain/SystemKeychainBackend.h"

#include "platform/keychain/KeychainStatus.h"
#include "platform/keychain/SecretServiceKeychain.h"

namespace VarekSecurity {
namespace {

namespace Keychain = OmbryKeychain::SecretServiceKeychain;
namespace Status = OmbryKeychain::Status;

// The keyring's form of a query. A legacy query names only service, account and accessibility.
OmbryKeychain::ItemQuery itemQuery(const KeychainQuery& query) {
    OmbryKeychain::ItemQuery item;
    item.service = query.service;
    item.account = query.account;
    // Narrows the match only when an accessibility is required; otherwise items of every
    // accessibility match.
    if (query.requiredAccessibility) {
        item.accessible = std::string(securityAttributeValue(*query.requiredAccessibility));
    }
    // Returns before the access group is copied, so a group set on a legacy query has no effect,
    // and neither does its synchronisation.
    if (query.location == KeychainQuery::Location::legacyFileKeychain) {
        item.location = OmbryKeychain::Location::legacy;
        item.synchronizable = OmbryKeychain::SyncMatch::any;
        return item;
    }
    item.accessGroup = query.accessGroup;
    // The cast goes by number, so both enums must keep the same values for the same meanings.
    // Reordering one of them would still compile but match the wrong items.
    item.synchronizable = static_cast<OmbryKeychain::SyncMatch>(query.synchronizable);
    return item;
}

// The context may still be presented: not invalidated before and after it is attached. Here
// nothing is attached, so both looks come one after the other.
bool contextUsable(AuthContext* authContext) {
    if (authContext == nullptr) return true;
    return !authContext->isInvalidated() && !authContext->isInvalidated();
}

// Moves the data and access group out of the record, which must not be used for them afterwards.
// The fallback serves a lookup by account whose record does not repeat the name; with neither name
// there is no snapshot.
std::optional<KeychainItemSnapshot> snapshotOf(OmbryKeychain::ItemRecord& record,
                                               const std::optional<std::string>& fallbackAccount) {
    auto account = record.account ? record.account : fallbackAccount;
    if (!account) return std::nullopt;
    KeychainItemSnapshot snapshot;
    snapshot.account = std::move(*account);
    if (record.accessible) {
        snapshot.accessibility = keychainAccessibilityOfAttribute(*record.accessible);
    }
    snapshot.synchronizable = record.synchronizable;
    snapshot.data = std::move(record.data);
    snapshot.accessGroup = std::move(record.accessGroup);
    return snapshot;
}

// The access an item gets under a policy; nothing when it asks for a check the keyring cannot
// enforce.
std::optional<OmbryKeychain::AccessControl> accessOf(const KeychainPolicy& policy,
                                                     bool withFlags) {
    const auto accessible = securityAttributeValue(policy.accessibility());
    return Keychain::createAccessControl(
        accessible, withFlags ? accessControlFlags(policy.protection()) : 0);
}

}  // namespace

KeychainBackend::ReadResult SystemKeychainBackend::read(const KeychainQuery& query,
                                                        bool returnData,
                                                        AuthContext* authContext) const {
    // The context only decides whether the call goes ahead; it is not handed to the keyring. An
    // unusable one is refused before the keyring is touched.
    if (!contextUsable(authContext)) return {Status::authenticationFailed, std::nullopt};
    OmbryKeychain::MatchOptions options;
    // If several items match, just the first one returned is seen, so a caller that needs one
    // particular item must name it fully.
    options.limit = 1;
    options.returnData = returnData;
    std::vector<OmbryKeychain::ItemRecord> records;
    const auto status = Keychain::copyMatching(itemQuery(query), options, records);
    if (status != Status::success) return {status, std::nullopt};
    // Success without a record is answered as decode, not itemNotFound, so that callers do not
    // mistake an odd reply for an absent item.
    if (records.empty()) return {Status::decode, std::nullopt};
    auto snapshot = snapshotOf(records.front(), query.account);
    if (!snapshot) return {Status::decode, std::nullopt};
    return {Status::success, std::move(snapshot)};
}

KeychainBackend::ListResult SystemKeychainBackend::list(const KeychainQuery& query) const {
    OmbryKeychain::MatchOptions options;
    options.limit = OmbryKeychain::MatchOptions::unlimited;
    std::vector<OmbryKeychain::ItemRecord> records;
    const auto status = Keychain::copyMatching(itemQuery(query), options, records);
    ListResult result{status, {}};
    if (status != Status::success) return result;
    for (auto& record : records) {
        // There is no fallback name here, because a listing may span many accounts. A record
        // without an account is left out and the rest are still returned.
        if (auto snapshot = snapshotOf(record, std::nullopt)) {
            result.snapshots.push_back(std::move(*snapshot));
        }
    }
    return result;
}

std::int32_t SystemKeychainBackend::add(const KeychainQuery& query,
                                        std::span<const std::uint8_t> data,
                                        const KeychainPolicy& policy,
                                        AuthContext* authContext) const {
    // Looked at before the policy, so an invalidated context gives authenticationFailed even where
    // the policy would give parameter. It is checked again just before the add, as it may be
    // invalidated in the meantime.
    if (authContext != nullptr && authContext->isInvalidated()) return Status::authenticationFailed;
    const auto access = accessOf(policy, true);
    if (!access) return Status::parameter;
    if (!contextUsable(authContext)) return Status::authenticationFailed;
    return Keychain::add(itemQuery(query), data, *access);
}

std::int32_t SystemKeychainBackend::update(const KeychainQuery& query,
                                           std::span<const std::uint8_t> data,
                                           AuthContext* authContext) const {
    if (!contextUsable(authContext)) return Status::authenticationFailed;
    OmbryKeychain::ItemChanges changes;
    // Data is the one change set, so the item's name, accessibility and synchronisation are left
    // alone. An empty span still sets the field, to zero bytes, which is not the same as leaving
    // it unset.
    changes.data.emplace(data.begin(), data.end());
    return Keychain::update(itemQuery(query), {}, changes);
}

std::int32_t SystemKeychainBackend::move(const KeychainQuery& source,
                                         const KeychainQuery& destination,
                                         const KeychainPolicy& policy,
                                         AuthContext* authContext) const {
    if (authContext != nullptr && authContext->isInvalidated()) return Status::authenticationFailed;
    const bool bothCurrent = source.location == KeychainQuery::Location::dataProtection &&
                             destination.location == KeychainQuery::Location::dataProtection;
    // Both ends must be fully named before anything is changed. A source with .any, or either end
    // without an account or access group, gives parameter with no keyring update made.
    if (!bothCurrent || !source.account || !source.accessGroup ||
        source.synchronizable == KeychainSyncMatch::any || !destination.account ||
        !destination.accessGroup) {
        return Status::parameter;
    }
    if (!contextUsable(authContext)) return Status::authenticationFailed;
    // The move is a single update that renames the source item. The changes hold no data, so the
    // secret is neither read nor written again here.
    OmbryKeychain::ItemChanges changes;
    changes.service = destination.service;
    changes.account = destination.account;
    changes.accessGroup = destination.accessGroup;
    // Taken from the policy; the destination query's own synchronisation is not read.
    changes.synchronizable = policy.synchronizable();
    const auto access = accessOf(policy, policy.protection() != KeychainProtection::none);
    if (!access) return Status::parameter;
    changes.accessible = access->accessible;
    return Keychain::update(itemQuery(source), {}, changes);
}

std::int32_t SystemKeychainBackend::remove(const KeychainQuery& query) const {
    // The status goes back as it is, itemNotFound included, so treating absence as success is left
    // to the caller.
    return Keychain::remove(itemQuery(query), {});
}

}  // namespace VarekSecurity
