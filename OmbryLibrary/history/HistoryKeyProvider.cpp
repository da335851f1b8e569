// The history key from the keyring.
#include "OmbryLibrary/history/HistoryKeyProvider.h"

#include "OmbryLibrary/history/HistoryStoreError.h"
#include "VarekSecurity/keychain/KeychainSymmetricKeyStore.h"
#include "VarekSecurity/keychain/SystemKeychainBackend.h"
#include "platform/async/RunHere.h"

namespace OmbryLibrary::HistoryKeyProvider {

namespace Policy = VarekSecurity::KeychainGroupPolicy;

// The sentence is built here and kept, so what() can be noexcept and return a pointer that lives
// as long as the exception.
MemoryOnly::MemoryOnly(Policy::MemoryOnlyReason reason)
    : reason_(reason), message_(Policy::summary(Policy::Resolution(reason))) {}

std::shared_ptr<const VarekSecurity::SymmetricKeyStore> keychainStore(
    const std::string& service, const std::string& accountName, const std::string& accessGroup) {
    return std::make_shared<VarekSecurity::KeychainSymmetricKeyStore>(
        std::make_shared<VarekSecurity::SystemKeychainBackend>(),
        VarekSecurity::KeychainItemKey{service, accountName, accessGroup},
        VarekSecurity::KeychainPolicy::defaultPolicy(), keyByteCount, false);
}

// The parameters are taken by value because the coroutine runs only when awaited, perhaps after
// the caller's arguments are gone. For the same reason its errors surface at the await, not at the
// call.
asio::awaitable<OmbryCrypto::SymmetricKey> key(Policy::Resolution resolution, std::string service,
                                               bool existingOnly, StoreFactory makeStore) {
    // Tested before makeStore is called, so a memory-only resolution creates no key store.
    if (const auto* reason = std::get_if<Policy::MemoryOnlyReason>(&resolution))
        throw MemoryOnly(*reason);
    const auto& group = std::get<Policy::Keychain>(resolution).group;
    const auto store = makeStore(service, account, group);
    if (existingOnly) {
        // Only looks up. A newly made key could not decrypt a database that was written with
        // another one, so a missing key is an error here.
        auto existing = co_await store->existingKey();
        if (!existing) throw HistoryStoreError::encryptionRequired();
        co_return std::move(*existing);
    }
    co_return co_await store->loadOrCreateKey();
}

// Runs the coroutine on the calling thread and hands its key or its exception to the caller.
OmbryCrypto::SymmetricKey keyBlocking(const Policy::Resolution& resolution,
                                      const std::string& service, bool existingOnly,
                                      const StoreFactory& makeStore) {
    return OmbryAsync::runHere(key(resolution, service, existingOnly, makeStore));
}

}  // namespace OmbryLibrary::HistoryKeyProvider
