// The secure store's reads, writes, inserts, listing and deletion.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainLog.h"
#include "VarekSecurity/keychain/KeychainRead.h"
#include "platform/keychain/KeychainStatus.h"
#include "VarekSecurity/keychain/SecureStore.h"

namespace VarekSecurity {
namespace {

namespace Status = OmbryKeychain::Status;

// Moves the bytes out of the snapshot, which must not be used for its data afterwards. A snapshot
// that came back without data is an error, not an empty secret.
Secret secretOf(KeychainItemSnapshot& snapshot) {
    if (!snapshot.data) throw KeychainError(KeychainError::Case::malformedData);
    return Secret(std::move(*snapshot.data));
}

// Sorting key of an account: its canonically composed form's code points (plain bytes for
// ASCII; UTF-8 keeps code point order).
std::string sortingForm(const std::string& account) {
    // Used for comparing only; the account itself is returned to callers as stored. An "e"
    // followed by U+0301 composes to U+00E9, so both spellings sort alike. If ICU reports a
    // failure, the unchanged account serves as the key and listing still works.
    UErrorCode error = U_ZERO_ERROR;
    // ICU owns this shared instance, so it is not deleted here.
    const auto* normalizer = icu::Normalizer2::getNFCInstance(error);
    if (U_FAILURE(error)) return account;
    const auto text = icu::UnicodeString::fromUTF8(account);
    const auto normalized = normalizer->normalize(text, error);
    if (U_FAILURE(error)) return account;
    std::string form;
    normalized.toUTF8String(form);
    return form;
}

}  // namespace

// Looks in the place the policy implies and hands out the secret only if the item found also
// matches that policy. An absent item gives an empty result, while one with other protection
// throws.
std::optional<Secret> SecureStore::Blocking::read(const KeychainItemKey& key,
                                                  const KeychainPolicy& policy,
                                                  const Context& authContext) const {
    key.validate();
    auto snapshot = readSnapshot(policyQuery(key, policy), authContext.get(), backend());
    if (!snapshot) return std::nullopt;
    if (!snapshot->matches(policy)) throw KeychainError(KeychainError::Case::policyMismatch);
    return secretOf(*snapshot);
}

// The caller names the sync scope instead of a policy, so the item's protection is not compared
// here.
std::optional<Secret> SecureStore::Blocking::read(const KeychainItemKey& key,
                                                  KeychainSyncMatch synchronizable,
                                                  const Context& authContext) const {
    key.validate();
    auto snapshot = readSnapshot(key.query(synchronizable), authContext.get(), backend());
    if (!snapshot) return std::nullopt;
    return secretOf(*snapshot);
}

// Checks for the item, then updates or adds it, and copes with another writer adding or removing
// it between those steps. An item whose protection differs from the policy is never overwritten.
void SecureStore::Blocking::write(const Secret& secret, const KeychainItemKey& key,
                                  const KeychainPolicy& policy,
                                  const Context& authContext) const {
    key.validate();
    const auto query = policyQuery(key, policy);
    // Both refusals come before the first backend call, so a refused write leaves the keychain
    // untouched.
    requireUsable(authContext.get());
    requireEnforceableProtection(policy);
    secret.withUnsafeBytes([&](std::span<const std::uint8_t> bytes) {
        // This look asks for no data and passes no context; it only needs to learn whether the
        // item exists and how it is protected.
        const auto check = backend().read(query, false, nullptr);
        bool present = check.status == Status::success;
        if (!present && check.status != Status::itemNotFound) {
            throw keychainFailure(check.status, "check", query);
        }
        if (present) {
            // An update hands over bytes but no policy, so writing here would put the new secret
            // under protection the caller did not ask for.
            if (!check.snapshot || !check.snapshot->matches(policy)) {
                throw KeychainError(KeychainError::Case::policyMismatch);
            }
            const auto updated = backend().update(query, bytes, authContext.get());
            if (updated == Status::success) return;
            // The item was removed after the check. Control falls through to the add below, as if
            // it had never been there.
            if (updated != Status::itemNotFound) throw keychainFailure(updated, "update", query);
        }
        const auto added = backend().add(query, bytes, policy, authContext.get());
        if (added == Status::success) return;
        if (added != Status::duplicateItem) throw keychainFailure(added, "add", query);
        // The add found an item that was missing a moment ago, so another writer got in between.
        // Its protection has to be checked as well before its bytes are replaced.
        const auto existing = readSnapshot(query, authContext.get(), backend());
        if (!existing || !existing->matches(policy)) {
            throw KeychainError(KeychainError::Case::policyMismatch);
        }
        const auto updated = backend().update(query, bytes, authContext.get());
        // There is no further round: any failure here is thrown, including itemNotFound when the
        // item was removed once more.
        if (updated != Status::success) {
            throw keychainFailure(updated, "update-after-duplicate", query);
        }
    });
}

// Returns the secret that is in the keychain afterwards: the caller's own if the add succeeded,
// otherwise the one already stored. Callers must go on with the returned value, since two of them
// inserting A and B at once both get whichever was added first.
Secret SecureStore::Blocking::insertIfAbsent(const Secret& secret, const KeychainItemKey& key,
                                             const KeychainPolicy& policy,
                                             const Context& authContext) const {
    requireUsable(authContext.get());
    key.validate();
    const auto query = policyQuery(key, policy);
    requireEnforceableProtection(policy);
    const auto added = secret.withUnsafeBytes([&](std::span<const std::uint8_t> bytes) {
        // A single add settles presence and insertion in one step; a read beforehand would leave a
        // gap for another writer.
        return backend().add(query, bytes, policy, authContext.get());
    });
    if (added == Status::success) return secret;
    if (added != Status::duplicateItem) throw keychainFailure(added, "add", query);
    auto existing = readSnapshot(query, authContext.get(), backend());
    // The item that caused the duplicate was gone by the time it was read. Neither secret can be
    // confirmed as stored, so the call fails with the add's code.
    if (!existing) throw keychainFailure(Status::duplicateItem, "read-after-duplicate", query);
    if (!existing->matches(policy)) throw KeychainError(KeychainError::Case::policyMismatch);
    return secretOf(*existing);
}

std::vector<std::string> SecureStore::Blocking::accounts(const std::string& service,
                                                         const std::string& accessGroup,
                                                         KeychainSyncMatch synchronizable) const {
    validateKeychainField(service, "service", KeychainItemKey::serviceLimit);
    validateKeychainField(accessGroup, "accessGroup", KeychainItemKey::accessGroupLimit);
    // Leaving the account out makes the query cover each account of the service within the group.
    const KeychainQuery query{service, std::nullopt, accessGroup, synchronizable,
                              KeychainQuery::Location::dataProtection, std::nullopt};
    const auto listed = backend().list(query);
    // No match is an ordinary empty list, not an error.
    if (listed.status == Status::itemNotFound) return {};
    if (listed.status != Status::success) throw keychainFailure(listed.status, "list", query);
    std::vector<std::pair<std::string, std::string>> sorted;
    for (const auto& snapshot : listed.snapshots) {
        // The sorting form is worked out once per account and paired with the original name, so
        // the comparison does not normalize again each time.
        sorted.emplace_back(sortingForm(snapshot.account), snapshot.account);
    }
    // Order follows code points, not a language's rules, so "B" (U+0042) comes before "a"
    // (U+0061). Accounts with equal forms keep the order in which the backend listed them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<std::string> accounts;
    for (auto& entry : sorted) accounts.push_back(std::move(entry.second));
    return accounts;
}

// Takes no policy, so an item is deleted whatever its protection. An item that is already absent
// counts as removed.
void SecureStore::Blocking::remove(const KeychainItemKey& key,
                                   KeychainSyncMatch synchronizable) const {
    key.validate();
    const auto query = key.query(synchronizable);
    const auto status = backend().remove(query);
    if (status != Status::success && status != Status::itemNotFound) {
        throw keychainFailure(status, "delete", query);
    }
}

}  // namespace VarekSecurity
