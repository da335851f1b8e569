// The secure store's migration of an item to its final place under a policy.
#include "VarekSecurity/comparison/ConstantTime.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainLog.h"
#include "VarekSecurity/keychain/KeychainRead.h"
#include "platform/keychain/KeychainStatus.h"
#include "VarekSecurity/keychain/SecureStore.h"

namespace VarekSecurity {
namespace {

namespace Status = OmbryKeychain::Status;
using Location = KeychainQuery::Location;

// Joined to the source account: "token" gives "token.varek-migration". migrate looks for an item
// of that name when the source itself is absent.
constexpr const char* stageSuffix = ".varek-migration";

bool sameBytes(const OmbryKeychain::SecretBytes& left, const OmbryKeychain::SecretBytes& right) {
    return ConstantTime::equal(left, right);
}

KeychainError failure(KeychainError::Case failureCase) { return KeychainError(failureCase); }

}  // namespace

// Works in two halves. When the source is found, it is moved by one backend call or, from the
// legacy keychain, copied, and the destination is then read back. When it is absent, the
// destination alone decides between nothingToMigrate and alreadyMigrated. Arguments are checked
// before the first backend call, so a bad one changes nothing.
KeychainMigrationResult SecureStore::Blocking::migrate(const KeychainQuery& source,
                                                       const KeychainItemKey& destination,
                                                       const KeychainPolicy& policy, bool force,
                                                       const Context& authContext) const {
    // The account must be present because the stage name further down is built from it.
    if (!source.account || source.account->empty()) {
        throw KeychainError::invalidKey("source account is empty");
    }
    requireUsable(authContext.get());
    destination.validate();
    const auto destinationQuery = policyQuery(destination, policy);
    // With .any, a local and a synced item of the destination's own name would both match, and it
    // would be unclear which of them is to be moved.
    if (source.location == Location::dataProtection && source.service == destination.service &&
        source.account == destination.account && source.accessGroup == destination.accessGroup &&
        source.synchronizable == KeychainSyncMatch::any) {
        throw KeychainError::invalidKey("source must name a single item (not .any)");
    }
    requireEnforceableProtection(policy);
    AuthContext* context = authContext.get();

    auto found = readSnapshot(source, context, backend());
    if (found) {
        // A copy of the source narrowed down with what the read item tells. The system backend's
        // move answers Status::parameter for a source without an access group or with .any.
        KeychainQuery resolved = source;
        if (source.location == Location::dataProtection) {
            if (!resolved.accessGroup) resolved.accessGroup = found->accessGroup;
            if (!resolved.accessGroup) {
                throw KeychainError::invalidKey("source access group unknown: pass it explicitly");
            }
            const bool isDestination = resolved.service == destination.service &&
                                       resolved.account == destination.account &&
                                       resolved.accessGroup == destination.accessGroup;
            // Standing at the destination name is not enough: an item there with another
            // accessibility or synchronisation goes on to the move, which rewrites both. With
            // force even a matching item is moved onto its own name.
            if (isDestination && found->synchronizable == policy.synchronizable() && !force &&
                found->accessibility == policy.accessibility()) {
                return KeychainMigrationResult::alreadyMigrated;
            }
        }
        if (!found->data) throw failure(KeychainError::Case::malformedData);
        // The legacy item is never deleted. Running this again finds equal bytes at the
        // destination and answers copiedSourceRetained once more, not alreadyMigrated.
        if (source.location == Location::legacyFileKeychain) {
            copyLegacyData(*found->data, destination, policy, context);
            return KeychainMigrationResult::copiedSourceRetained;
        }
        // The match of a resolved source names the item's own synchronisation.
        if (resolved.synchronizable == KeychainSyncMatch::any) {
            resolved.synchronizable =
                found->synchronizable ? KeychainSyncMatch::syncedOnly : KeychainSyncMatch::localOnly;
        }
        const auto moved = backend().move(resolved, destinationQuery, policy, context);
        if (moved == Status::duplicateItem) throw failure(KeychainError::Case::migrationConflict);
        if (moved != Status::success) throw keychainFailure(moved, "move", resolved);
        // A success status is not taken as proof: the item must be readable under its new name and
        // match the policy. Its data is not compared, since the move carries none.
        const auto check = readSnapshot(destinationQuery, context, backend());
        if (!check || !check->matches(policy)) {
            throw failure(KeychainError::Case::verificationFailed);
        }
        return KeychainMigrationResult::migrated;
    }

    // Without this look, an item left under the stage name would be passed over and the caller
    // told there is nothing to migrate. The raw read is used to see the status itself, and only
    // itemNotFound lets the call go on.
    if (source.location == Location::dataProtection) {
        KeychainQuery stage = source;
        stage.account = *source.account + stageSuffix;
        stage.synchronizable = KeychainSyncMatch::localOnly;
        const auto inspected = backend().read(stage, false, context);
        if (inspected.status == Status::success && inspected.snapshot) {
            throw failure(KeychainError::Case::migrationRecoveryRequired);
        }
        if (inspected.status != Status::itemNotFound) {
            throw keychainFailure(inspected.status, "inspect-legacy-stage", stage);
        }
    }
    const auto existing = readSnapshot(destinationQuery, context, backend());
    if (!existing) return KeychainMigrationResult::nothingToMigrate;
    if (!existing->matches(policy)) throw failure(KeychainError::Case::policyMismatch);
    return KeychainMigrationResult::alreadyMigrated;
}

void SecureStore::Blocking::copyLegacyData(const OmbryKeychain::SecretBytes& data,
                                           const KeychainItemKey& destination,
                                           const KeychainPolicy& policy,
                                           AuthContext* authContext) const {
    const auto query = policyQuery(destination, policy);
    const auto existing = readSnapshot(query, authContext, backend());
    if (existing) {
        // Bytes are compared before the policy, so an item that differs in both is reported as
        // migrationConflict.
        if (!existing->data || !sameBytes(*existing->data, data)) {
            throw failure(KeychainError::Case::migrationConflict);
        }
        if (!existing->matches(policy)) throw failure(KeychainError::Case::policyMismatch);
        return;
    }
    const auto added = backend().add(query, data, policy, authContext);
    // A duplicate is let through because another writer may have added the item since the read
    // above. The read-back below decides whether that item will do.
    if (added != Status::success && added != Status::duplicateItem) {
        throw keychainFailure(added, "add", query);
    }
    const auto check = readSnapshot(query, authContext, backend());
    if (!check || !check->data) throw failure(KeychainError::Case::verificationFailed);
    if (!check->accessibility || !check->matches(policy)) {
        throw failure(KeychainError::Case::policyMismatch);
    }
    if (!sameBytes(*check->data, data)) {
        // Differing bytes after a duplicate are another writer's value, hence a conflict. After
        // our own successful add they mean that the stored value is not what was written.
        throw failure(added == Status::duplicateItem ? KeychainError::Case::migrationConflict
                                                     : KeychainError::Case::verificationFailed);
    }
}

}  // namespace VarekSecurity
