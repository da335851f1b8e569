#pragma once

#include <optional>

#include "VarekSecurity/keychain/AuthContext.h"
#include "VarekSecurity/keychain/KeychainBackend.h"
#include "VarekSecurity/keychain/KeychainItemSnapshot.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"
#include "VarekSecurity/keychain/KeychainQuery.h"

namespace VarekSecurity {

// Refuses an invalidated context (authenticationFailed) before any keychain call.
void requireUsable(AuthContext* authContext);

// The stores' shared read: the item with its data, nothing when absent. An invalidated context
// fails with authenticationFailed; other failures are logged as "read".
std::optional<KeychainItemSnapshot> readSnapshot(const KeychainQuery& query,
                                                 AuthContext* authContext,
                                                 const KeychainBackend& backend);

// The query the stores use for an item under a policy: synced items for a synchronizable
// policy, local ones otherwise, in the current keychain.
KeychainQuery policyQuery(const struct KeychainItemKey& key, const KeychainPolicy& policy);

// Refuses a policy whose user check this keychain cannot enforce (KeychainError::invalidPolicy):
// an item written under it would be readable without the check it asks for.
void requireEnforceableProtection(const KeychainPolicy& policy);

}  // namespace VarekSecurity
