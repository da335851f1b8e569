#pragma once

#include "VarekSecurity/applock/AppLockSettingsStore.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"
#include "VarekSecurity/keychain/SecureStore.h"

namespace VarekSecurity {

// The settings as one keychain item (their JSON bytes), read on every load and verified by
// reading back after every save. Keychain failures are thrown as KeychainError, decoding
// failures as nlohmann::json::exception; a read-back that is missing or differs throws
// KeychainError::verificationFailed. The host names the item and its policy.
class KeychainAppLockSettingsStore final : public AppLockSettingsStore {
  public:
    KeychainAppLockSettingsStore(KeychainItemKey key, KeychainPolicy policy, SecureStore store)
        : key_(std::move(key)), policy_(policy), store_(std::move(store)) {}

    OmbryAsync::Awaitable<std::optional<AppLockSettings>> load() override;
    OmbryAsync::Awaitable<void> save(AppLockSettings settings) override;

    const KeychainItemKey& key() const { return key_; }
    const KeychainPolicy& policy() const { return policy_; }

  private:
    KeychainItemKey key_;
    KeychainPolicy policy_;
    SecureStore store_;
};

}  // namespace VarekSecurity
