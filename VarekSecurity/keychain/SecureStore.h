#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VarekSecurity/keychain/AuthContext.h"
#include "VarekSecurity/keychain/BackgroundWork.h"
#include "VarekSecurity/keychain/KeychainBackend.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"
#include "VarekSecurity/keychain/KeychainQuery.h"
#include "VarekSecurity/keychain/Secret.h"

namespace VarekSecurity {

enum class KeychainMigrationResult : std::uint8_t {
    migrated,
    copiedSourceRetained,
    nothingToMigrate,
    alreadyMigrated,
};

// Small secrets as keychain items named by a KeychainItemKey, each governed by a policy.
// Absent items are never errors: reads give nothing, deletion succeeds, listing gives an empty
// list. Every operation throws KeychainError only; names are checked before any keychain call.
// The asynchronous forms run the blocking calls on the shared background pool; Blocking runs
// the same steps on the calling thread. No lock is held: concurrent writers are reconciled by
// the keychain's unique names.
class SecureStore {
  public:
    using Context = std::shared_ptr<AuthContext>;

    explicit SecureStore(std::shared_ptr<const KeychainBackend> backend)
        : backend_(std::move(backend)) {}

    class Blocking;

    Blocking blocking() const;
    const std::shared_ptr<const KeychainBackend>& backend() const { return backend_; }

    asio::awaitable<std::optional<Secret>> read(KeychainItemKey key, KeychainPolicy policy,
                                                Context authContext = {}) const;
    asio::awaitable<std::optional<Secret>> read(KeychainItemKey key,
                                                KeychainSyncMatch synchronizable,
                                                Context authContext = {}) const;
    asio::awaitable<void> write(Secret secret, KeychainItemKey key, KeychainPolicy policy,
                                Context authContext = {}) const;
    asio::awaitable<Secret> insertIfAbsent(Secret secret, KeychainItemKey key,
                                           KeychainPolicy policy, Context authContext = {}) const;
    asio::awaitable<std::vector<std::string>> accounts(std::string service,
                                                       std::string accessGroup,
                                                       KeychainSyncMatch synchronizable) const;
    asio::awaitable<void> remove(KeychainItemKey key, KeychainSyncMatch synchronizable) const;
    asio::awaitable<KeychainMigrationResult> migrate(KeychainQuery source,
                                                     KeychainItemKey destination,
                                                     KeychainPolicy policy, bool force,
                                                     Context authContext = {}) const;
    // migrate from the legacy keychain's item, without force or context.
    asio::awaitable<KeychainMigrationResult> migrateLegacyItem(std::string service,
                                                               std::string account,
                                                               KeychainItemKey destination,
                                                               KeychainPolicy policy) const;

  private:
    std::shared_ptr<const KeychainBackend> backend_;
};

class SecureStore::Blocking {
  public:
    explicit Blocking(SecureStore store) : store_(std::move(store)) {}

    // The item, checked against the policy (policyMismatch when its stored accessibility
    // or synchronisation differs).
    std::optional<Secret> read(const KeychainItemKey& key, const KeychainPolicy& policy,
                               const Context& authContext = {}) const;
    // The item with the given synchronisation, unchecked.
    std::optional<Secret> read(const KeychainItemKey& key, KeychainSyncMatch synchronizable,
                               const Context& authContext = {}) const;
    // Inserts or replaces the item's data; never changes an existing item's protection.
    void write(const Secret& secret, const KeychainItemKey& key, const KeychainPolicy& policy,
               const Context& authContext = {}) const;
    // Adds the item unless one exists; answers the value now stored.
    Secret insertIfAbsent(const Secret& secret, const KeychainItemKey& key,
                          const KeychainPolicy& policy, const Context& authContext = {}) const;
    // Account names of the service and group, in ascending order.
    std::vector<std::string> accounts(const std::string& service,
                                      const std::string& accessGroup,
                                      KeychainSyncMatch synchronizable) const;
    void remove(const KeychainItemKey& key, KeychainSyncMatch synchronizable) const;
    // Moves an item to its final place under the policy.
    KeychainMigrationResult migrate(const KeychainQuery& source,
                                    const KeychainItemKey& destination,
                                    const KeychainPolicy& policy, bool force,
                                    const Context& authContext = {}) const;

  private:
    void copyLegacyData(const OmbryKeychain::SecretBytes& data,
                        const KeychainItemKey& destination, const KeychainPolicy& policy,
                        AuthContext* authContext) const;
    const KeychainBackend& backend() const { return *store_.backend_; }
    SecureStore store_;
};

inline SecureStore::Blocking SecureStore::blocking() const { return Blocking(*this); }

}  // namespace VarekSecurity
