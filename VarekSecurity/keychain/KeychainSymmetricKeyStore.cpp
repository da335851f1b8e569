// The keychain symmetric key store: read, or create once, a random key item.
#include "VarekSecurity/keychain/KeychainSymmetricKeyStore.h"

#include "VarekSecurity/keychain/BackgroundWork.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainLog.h"
#include "VarekSecurity/keychain/KeychainRead.h"
#include "platform/keychain/KeychainStatus.h"
#include "VarekSecurity/keychain/SecureStore.h"
#include "VarekSecurity/random/SecureRandom.h"

namespace VarekSecurity {
namespace {

namespace Status = OmbryKeychain::Status;

// Passes the policy through unchanged or throws, so the constructor can call it while initialising
// its members and a refused setting leaves no store behind. The first failing test decides the
// message: a synchronizable policy with a size of 20 is refused for synchronizing.
KeychainPolicy checkedPolicy(const KeychainPolicy& policy, int byteCount,
                             bool allowsBackupRestore) {
    if (policy.synchronizable()) {
        throw KeychainError::invalidPolicy("key material is never synchronized");
    }
    if (!isThisDeviceOnly(policy.accessibility()) && !allowsBackupRestore) {
        throw KeychainError::invalidPolicy(
            "key material must be ThisDeviceOnly unless allowsBackupRestore is set");
    }
    if (byteCount != 16 && byteCount != 24 && byteCount != 32) {
        throw KeychainError::invalidPolicy("unsupported key size " + std::to_string(byteCount));
    }
    requireEnforceableProtection(policy);
    return policy;
}

// A new random key; a failing generator is reported as a keychain error like every other
// failure of this store.
OmbryCrypto::SecretBytes freshKeyBytes(int byteCount) {
    // Without this translation a generator failure would leave loadOrCreateKeyBlocking as another
    // exception type, and callers that catch KeychainError would miss it.
    try {
        return SecureRandom::bytes(byteCount);
    } catch (const SecureRandom::Failure&) {
        throw KeychainError::unexpected(Status::internalComponent);
    }
}

}  // namespace

// checkedPolicy gets the parameter byteCount because the member byteCount_ is declared after
// policy_ and has no value yet at that point. The item key is not checked here; each operation
// validates it before it reaches the backend.
KeychainSymmetricKeyStore::KeychainSymmetricKeyStore(std::shared_ptr<const KeychainBackend> store,
                                                     KeychainItemKey key, KeychainPolicy policy,
                                                     int byteCount, bool allowsBackupRestore)
    : key_(std::move(key)),
      policy_(checkedPolicy(policy, byteCount, allowsBackupRestore)),
      byteCount_(byteCount),
      store_(std::move(store)) {}

// SecureStore does the lookup, so an item kept under another policy throws policyMismatch here,
// and only a missing item gives an empty result.
std::optional<OmbryCrypto::SymmetricKey> KeychainSymmetricKeyStore::existingKeyBlocking() const {
    auto secret = SecureStore(store_).blocking().read(key_, policy_);
    if (!secret) return std::nullopt;
    // A store set up for 32 bytes that finds a 16-byte item fails here, so callers can rely on the
    // length they asked for.
    if (secret->byteCount() != static_cast<std::size_t>(byteCount_)) {
        throw KeychainError(KeychainError::Case::malformedData);
    }
    return secret->symmetricKey();
}

// Reads first, and creates only when nothing is there. An existing item of the wrong size or
// policy throws from the read, so it never leads to a new key.
OmbryCrypto::SymmetricKey KeychainSymmetricKeyStore::loadOrCreateKeyBlocking() const {
    if (auto existing = existingKeyBlocking()) return std::move(*existing);
    const auto fresh = freshKeyBytes(byteCount_);
    key_.validate();
    const auto query = key_.query(KeychainSyncMatch::localOnly);
    // The add must be the step that decides, since another creator may have stored a key after the
    // read above. It reports duplicateItem for a name already taken, and this key is then dropped
    // in favour of the stored one.
    const auto added = store_->add(query, fresh, policy_, nullptr);
    if (added == Status::success) return OmbryCrypto::SymmetricKey(fresh);
    if (added != Status::duplicateItem) throw keychainFailure(added, "add", query);
    // Another creator won the race: its key is the answer.
    auto stored = readSnapshot(query, nullptr, *store_);
    // The item that blocked the add is already gone again. The call fails with the add's own code
    // and makes no second attempt.
    if (!stored) throw keychainFailure(Status::duplicateItem, "read-after-duplicate", query);
    if (!stored->matches(policy_)) throw KeychainError(KeychainError::Case::policyMismatch);
    // This path does not go through existingKeyBlocking, so policy, presence of data and size are
    // all checked again here.
    if (!stored->data || stored->data->size() != static_cast<std::size_t>(byteCount_)) {
        throw KeychainError(KeychainError::Case::malformedData);
    }
    return OmbryCrypto::SymmetricKey(*stored->data);
}

asio::awaitable<std::optional<OmbryCrypto::SymmetricKey>> KeychainSymmetricKeyStore::existingKey()
    const {
    // The task works on its own copy of this store, which shares the backend through the
    // shared_ptr, so it does not depend on this object still existing when the work runs.
    return runInBackground([store = *this] { return store.existingKeyBlocking(); });
}

asio::awaitable<OmbryCrypto::SymmetricKey> KeychainSymmetricKeyStore::loadOrCreateKey() const {
    return runInBackground([store = *this] { return store.loadOrCreateKeyBlocking(); });
}

}  // namespace VarekSecurity
