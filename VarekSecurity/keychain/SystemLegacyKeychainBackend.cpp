// The legacy backend: unique resolution of a name, then one call on that one item.
#include "platform/keychain/KeychainStatus.h"
#include "VarekSecurity/keychain/LegacyKeychainBackend.h"
#include "platform/keychain/SecretServiceKeychain.h"

namespace VarekSecurity {
namespace {

namespace Keychain = OmbryKeychain::SecretServiceKeychain;
namespace Status = OmbryKeychain::Status;

// Enough matches to see that a name is ambiguous.
constexpr std::size_t resolutionLimit = 2;

struct Resolution {
    std::int32_t status = Status::success;
    std::vector<std::string> itemList;  // the one item
};

// Gives a reference only when exactly one item matches. Two matches give duplicateItem and a
// failed lookup gives its own status, so callers go no further with an uncertain name. The list is
// filled only on success.
Resolution resolveUniqueItem(const LegacySecItemCalls& calls, const OmbryKeychain::ItemQuery& query) {
    OmbryKeychain::MatchOptions options;
    options.limit = resolutionLimit;
    std::vector<OmbryKeychain::ItemRecord> records;
    const auto status = calls.copyMatching(query, options, records);
    if (status != Status::success) return {status, {}};
    if (records.empty()) return {Status::decode, {}};
    for (const auto& record : records) {
        // The next call addresses the item by this reference, so an empty one could not pin it
        // down. This is tested before ambiguity: two matches, one of them without a reference,
        // give decode.
        if (record.reference.empty()) return {Status::decode, {}};
    }
    if (records.size() > 1) return {Status::duplicateItem, {}};
    return {Status::success, {records.front().reference}};
}

// A resolved item that is gone at the next call has become an invalid reference.
std::int32_t afterResolution(std::int32_t status) {
    // Keeps an item that vanished between the two calls apart from one that was never there, which
    // resolveUniqueItem reports as itemNotFound. Other codes pass unchanged.
    return status == Status::itemNotFound ? Status::invalidItemReference : status;
}

}  // namespace

OmbryKeychain::ItemQuery LegacyKeychainIdentity::securityAttributes() const {
    OmbryKeychain::ItemQuery query;
    query.service = service;
    query.account = account;
    query.accessGroup = accessGroup;
    // Without explicitLocalOnly a lookup matches local and synced items alike, so one of each
    // under the same name counts as ambiguous.
    query.synchronizable =
        explicitLocalOnly ? OmbryKeychain::SyncMatch::localOnly : OmbryKeychain::SyncMatch::any;
    query.location = OmbryKeychain::Location::legacy;
    return query;
}

LegacyKeychainBackend::ReadResult SystemLegacyKeychainBackend::read(
    const LegacyKeychainIdentity& identity, bool returnData) const {
    const auto query = identity.securityAttributes();
    const auto resolved = resolveUniqueItem(*calls_, query);
    if (resolved.status != Status::success) return {resolved.status, std::nullopt};
    // When no data is wanted, the resolution has already shown that the item exists, and the
    // second call is spared.
    if (!returnData) return {Status::success, std::nullopt};
    OmbryKeychain::MatchOptions options;
    options.returnData = true;
    // Ties the second lookup to the item just resolved, so that another item added under the same
    // name meanwhile cannot be returned in its place.
    options.itemList = resolved.itemList;
    std::vector<OmbryKeychain::ItemRecord> records;
    const auto status = calls_->copyMatching(query, options, records);
    if (status != Status::success) return {afterResolution(status), std::nullopt};
    // An empty result here is success without data, unlike during resolution, where it is decode.
    // Callers must therefore check the data as well as the status.
    if (records.empty()) return {Status::success, std::nullopt};
    return {Status::success, std::move(records.front().data)};
}

std::int32_t SystemLegacyKeychainBackend::update(const LegacyKeychainIdentity& identity,
                                                 std::span<const std::uint8_t> data) const {
    const auto query = identity.securityAttributes();
    const auto resolved = resolveUniqueItem(*calls_, query);
    // An ambiguous name stops here with duplicateItem, before anything is written.
    if (resolved.status != Status::success) return resolved.status;
    OmbryKeychain::ItemChanges changes;
    changes.data.emplace(data.begin(), data.end());
    return afterResolution(calls_->update(query, resolved.itemList, changes));
}

std::int32_t SystemLegacyKeychainBackend::add(const LegacyKeychainIdentity& identity,
                                              std::span<const std::uint8_t> data,
                                              KeychainAccessibility accessibility) const {
    // Needs no resolution, as there is no existing item to find. A clash of names shows up in the
    // status of the add itself.
    return calls_->add(identity.securityAttributes(), data,
                       std::string(securityAttributeValue(accessibility)));
}

std::int32_t SystemLegacyKeychainBackend::remove(const LegacyKeychainIdentity& identity) const {
    const auto query = identity.securityAttributes();
    const auto resolved = resolveUniqueItem(*calls_, query);
    // Nothing is deleted unless the name stands for one item; two matches leave both in place.
    if (resolved.status != Status::success) return resolved.status;
    return afterResolution(calls_->remove(query, resolved.itemList));
}

std::int32_t NativeLegacySecItemCalls::copyMatching(
    const OmbryKeychain::ItemQuery& query, const OmbryKeychain::MatchOptions& options,
    std::vector<OmbryKeychain::ItemRecord>& results) const {
    // This class only forwards. The backend reaches the keyring through calls_ alone, so its
    // resolution logic does not depend on how these calls are carried out.
    return Keychain::copyMatching(query, options, results);
}

std::int32_t NativeLegacySecItemCalls::update(const OmbryKeychain::ItemQuery& query,
                                              const std::vector<std::string>& itemList,
                                              const OmbryKeychain::ItemChanges& changes) const {
    return Keychain::update(query, itemList, changes);
}

std::int32_t NativeLegacySecItemCalls::add(const OmbryKeychain::ItemQuery& name,
                                           std::span<const std::uint8_t> data,
                                           const std::string& accessible) const {
    // A legacy item is local unless it says otherwise.
    auto local = name;
    // The value any can match items but does not say what a new one should be. An identity yields
    // any or localOnly, so both end as localOnly here.
    if (local.synchronizable == OmbryKeychain::SyncMatch::any) {
        local.synchronizable = OmbryKeychain::SyncMatch::localOnly;
    }
    // Only the accessibility is given, with no access control flags.
    return Keychain::add(local, data, OmbryKeychain::AccessControl{accessible});
}

std::int32_t NativeLegacySecItemCalls::remove(const OmbryKeychain::ItemQuery& query,
                                              const std::vector<std::string>& itemList) const {
    return Keychain::remove(query, itemList);
}

}  // namespace VarekSecurity
