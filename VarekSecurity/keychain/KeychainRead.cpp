// The stores' shared read and query steps.
#include "VarekSecurity/keychain/KeychainRead.h"

#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/KeychainLog.h"
#include "platform/keychain/KeychainStatus.h"

namespace VarekSecurity {

// Holds the checks and the read that the stores share. readSnapshot refuses an invalidated
// context, asks the backend, and sorts the answer into a snapshot, nothing, or a thrown error. The
// policy helpers choose which items a policy's query matches and refuse policies with a user
// check. A null context is accepted and skips the invalidation check.
void requireUsable(AuthContext* authContext) {
    if (authContext != nullptr && authContext->isInvalidated()) {
        throw KeychainError(KeychainError::Case::authenticationFailed);
    }
}

std::optional<KeychainItemSnapshot> readSnapshot(const KeychainQuery& query,
                                                 AuthContext* authContext,
                                                 const KeychainBackend& backend) {
    requireUsable(authContext);
    auto result = backend.read(query, true, authContext);
    // A missing item is an ordinary answer, so it is handled before the failure branch and leaves
    // no log line.
    if (result.status == OmbryKeychain::Status::itemNotFound) return std::nullopt;
    if (result.status != OmbryKeychain::Status::success) {
        throw keychainFailure(result.status, "read", query);
    }
    // Success without a snapshot is an error of its own; no failure code exists to log, so it is
    // thrown directly.
    if (!result.snapshot) throw KeychainError(KeychainError::Case::malformedData);
    // A member of a local is not moved implicitly on return; without the move the snapshot and its
    // secret data would be copied.
    return std::move(result.snapshot);
}

// The sync match follows the policy, so an item with the same names but the other sync state is
// not matched. The location stays at its default, dataProtection.
KeychainQuery policyQuery(const KeychainItemKey& key, const KeychainPolicy& policy) {
    return key.query(policy.synchronizable() ? KeychainSyncMatch::syncedOnly
                                             : KeychainSyncMatch::localOnly);
}

void requireEnforceableProtection(const KeychainPolicy& policy) {
    // Policies such as userPresenceDeviceOnly satisfy make but are refused here; only those with
    // protection none pass.
    if (policy.protection() != KeychainProtection::none) {
        throw KeychainError::invalidPolicy("this keychain cannot enforce user presence");
    }
}

}  // namespace VarekSecurity
