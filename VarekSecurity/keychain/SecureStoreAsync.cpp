// The secure store's asynchronous operations: the blocking steps on the background pool.
#include "VarekSecurity/keychain/SecureStore.h"

namespace VarekSecurity {

// Parameters come by value and are captured by copy, so the closure owns its key, policy and
// context and does not depend on the caller's arguments. blocking() copies the store with its
// shared backend pointer, which keeps the backend alive even if this SecureStore is destroyed
// while the work is pending. Capturing this or a reference instead would break that.
asio::awaitable<std::optional<Secret>> SecureStore::read(KeychainItemKey key,
                                                         KeychainPolicy policy,
                                                         Context authContext) const {
    return runInBackground([blocking = blocking(), key, policy, authContext] {
        // The captured context is the same shared object the caller holds, so invalidating it
        // after this call is still seen by the checks made on the pool thread.
        return blocking.read(key, policy, authContext);
    });
}

asio::awaitable<std::optional<Secret>> SecureStore::read(KeychainItemKey key,
                                                         KeychainSyncMatch synchronizable,
                                                         Context authContext) const {
    return runInBackground([blocking = blocking(), key, synchronizable, authContext] {
        return blocking.read(key, synchronizable, authContext);
    });
}

asio::awaitable<void> SecureStore::write(Secret secret, KeychainItemKey key,
                                         KeychainPolicy policy, Context authContext) const {
    return runInBackground([blocking = blocking(), secret, key, policy, authContext] {
        blocking.write(secret, key, policy, authContext);
    });
}

asio::awaitable<Secret> SecureStore::insertIfAbsent(Secret secret, KeychainItemKey key,
                                                    KeychainPolicy policy,
                                                    Context authContext) const {
    // The read, add and read-again steps belong in one closure. The awaited value is what the
    // keychain holds afterwards, which can differ from the secret passed in.
    return runInBackground([blocking = blocking(), secret, key, policy, authContext] {
        return blocking.insertIfAbsent(secret, key, policy, authContext);
    });
}

asio::awaitable<std::vector<std::string>> SecureStore::accounts(
    std::string service, std::string accessGroup, KeychainSyncMatch synchronizable) const {
    return runInBackground([blocking = blocking(), service, accessGroup, synchronizable] {
        return blocking.accounts(service, accessGroup, synchronizable);
    });
}

asio::awaitable<void> SecureStore::remove(KeychainItemKey key,
                                          KeychainSyncMatch synchronizable) const {
    return runInBackground(
        [blocking = blocking(), key, synchronizable] { blocking.remove(key, synchronizable); });
}

asio::awaitable<KeychainMigrationResult> SecureStore::migrate(KeychainQuery source,
                                                              KeychainItemKey destination,
                                                              KeychainPolicy policy, bool force,
                                                              Context authContext) const {
    return runInBackground([blocking = blocking(), source, destination, policy, force,
                            authContext] {
        return blocking.migrate(source, destination, policy, force, authContext);
    });
}

asio::awaitable<KeychainMigrationResult> SecureStore::migrateLegacyItem(
    std::string service, std::string account, KeychainItemKey destination,
    KeychainPolicy policy) const {
    // Adds no background step of its own, since migrate already makes one. Passing false for force
    // changes nothing for a legacy source, because migrate looks at force only for dataProtection
    // sources. The context stays null by default.
    return migrate(KeychainQuery::legacyFileKeychain(std::move(service), std::move(account)),
                   std::move(destination), policy, false);
}

}  // namespace VarekSecurity
