// The device signing key store: read, or create once, a key record item.
#include "VarekSecurity/devicekeys/DeviceSigningKeyStore.h"

#include "platform/keychain/KeychainStatus.h"
#include "VarekSecurity/devicekeys/DeviceKeyError.h"
#include "VarekSecurity/keychain/BackgroundWork.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainLog.h"
#include "VarekSecurity/keychain/KeychainRead.h"

namespace VarekSecurity {
namespace {

namespace Status = OmbryKeychain::Status;

KeychainAccessibility checkedAccessibility(KeychainAccessibility accessibility) {
    if (!isThisDeviceOnly(accessibility)) {
        throw KeychainError::invalidPolicy("private keys are always ThisDeviceOnly");
    }
    return accessibility;
}

// Runs a keychain step, wrapping its failure.
template <typename Step>
decltype(auto) keychainStep(Step&& step) {
    try {
        return step();
    } catch (const KeychainError& error) {
        throw DeviceKeyError::keychain(error);
    }
}

DeviceSigningKey decodeItem(const KeychainItemSnapshot& item, AuthContext* authContext) {
    if (!item.data) throw DeviceKeyError::keychain(KeychainError(KeychainError::Case::malformedData));
    return DeviceSigningKey::fromStoredRepresentation(*item.data, authContext);
}

}  // namespace

DeviceSigningKeyStore::DeviceSigningKeyStore(KeychainItemKey key, SecureEnclaveGate gate,
                                             KeychainAccessibility accessibility,
                                             std::shared_ptr<const KeychainBackend> store,
                                             bool preferSecureEnclave)
    : key_(std::move(key)),
      gate_(gate),
      accessibility_(checkedAccessibility(accessibility)),
      store_(std::move(store)),
      preferSecureEnclave_(preferSecureEnclave) {}

KeychainPolicy DeviceSigningKeyStore::itemPolicy() const {
    return KeychainPolicy::make(accessibility_, itemProtection(gate_), false);
}

void DeviceSigningKeyStore::validateNames() const {
    keychainStep([&] {
        validateKeychainField(key_.service, "service", KeychainItemKey::serviceLimit);
        validateKeychainField(key_.account, "account", KeychainItemKey::accountLimit);
        validateKeychainField(key_.accessGroup, "accessGroup", KeychainItemKey::accessGroupLimit);
    });
}

std::optional<DeviceSigningKey> DeviceSigningKeyStore::existingKeyBlocking(
    AuthContext* authContext) const {
    validateNames();
    const auto query = key_.query(KeychainSyncMatch::localOnly);
    const auto item = keychainStep([&] { return readSnapshot(query, authContext, *store_); });
    if (!item) return std::nullopt;
    if (!item->accessibility || *item->accessibility != accessibility_ || item->synchronizable) {
        throw DeviceKeyError::keychain(KeychainError(KeychainError::Case::policyMismatch));
    }
    return decodeItem(*item, authContext);
}

DeviceSigningKey DeviceSigningKeyStore::loadOrCreateKeyBlocking(AuthContext* authContext) const {
    if (auto existing = existingKeyBlocking(authContext)) return std::move(*existing);
    // A store that prefers hardware gets a software key when no secure enclave is usable.
    const auto fresh = DeviceSigningKey::makeSoftware();
    const auto record = fresh.storedRepresentation();
    const auto policy = keychainStep([&] { return itemPolicy(); });
    if (authContext != nullptr && authContext->isInvalidated()) {
        throw DeviceKeyError::keychain(KeychainError(KeychainError::Case::authenticationFailed));
    }
    validateNames();
    const auto query = key_.query(KeychainSyncMatch::localOnly);
    const auto added = store_->add(query, record, policy, authContext);
    if (added == Status::success) return DeviceSigningKey::fromStoredRepresentation(record, authContext);
    if (added != Status::duplicateItem) {
        throw DeviceKeyError::keychain(keychainFailure(added, "add", query));
    }
    // Another creator won the race: its key is the answer.
    const auto stored = keychainStep([&] { return readSnapshot(query, authContext, *store_); });
    if (!stored) {
        throw DeviceKeyError::keychain(
            keychainFailure(Status::duplicateItem, "read-after-duplicate", query));
    }
    if (!stored->matches(policy)) {
        throw DeviceKeyError::keychain(KeychainError(KeychainError::Case::policyMismatch));
    }
    return decodeItem(*stored, authContext);
}

asio::awaitable<std::optional<DeviceSigningKey>> DeviceSigningKeyStore::existingKey(
    Context authContext) const {
    return runInBackground(
        [store = *this, authContext] { return store.existingKeyBlocking(authContext.get()); });
}

asio::awaitable<DeviceSigningKey> DeviceSigningKeyStore::loadOrCreateKey(Context authContext) const {
    return runInBackground(
        [store = *this, authContext] { return store.loadOrCreateKeyBlocking(authContext.get()); });
}

}  // namespace VarekSecurity
