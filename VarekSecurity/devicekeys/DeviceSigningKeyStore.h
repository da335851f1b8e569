#pragma once

#include <asio/awaitable.hpp>
#include <memory>
#include <optional>

#include "VarekSecurity/devicekeys/DeviceSigningKey.h"
#include "VarekSecurity/devicekeys/SecureEnclave.h"
#include "VarekSecurity/keychain/KeychainBackend.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"

namespace VarekSecurity {

// The device signing key of one keychain item: found again on later runs, or created once.
// Several creators, in one process or several, all end with the first writer's key. Holds no key
// in memory. Operations throw DeviceKeyError only; the asynchronous forms run on the shared
// background pool. With no secure enclave here, every new key is a software key (tag 0x02).
class DeviceSigningKeyStore final {
  public:
    using Context = std::shared_ptr<AuthContext>;

    // KeychainError::invalidPolicy "private keys are always ThisDeviceOnly" unless the
    // accessibility is bound to this device.
    DeviceSigningKeyStore(KeychainItemKey key, SecureEnclaveGate gate,
                          KeychainAccessibility accessibility,
                          std::shared_ptr<const KeychainBackend> store, bool preferSecureEnclave);

    // The policy of a software record: the store's accessibility with the gate's protection,
    // never synchronised.
    KeychainPolicy itemPolicy() const;

    asio::awaitable<std::optional<DeviceSigningKey>> existingKey(Context authContext = {}) const;
    asio::awaitable<DeviceSigningKey> loadOrCreateKey(Context authContext = {}) const;

    // The same steps on the calling thread.
    std::optional<DeviceSigningKey> existingKeyBlocking(AuthContext* authContext = nullptr) const;
    DeviceSigningKey loadOrCreateKeyBlocking(AuthContext* authContext = nullptr) const;

    const KeychainItemKey& key() const { return key_; }
    SecureEnclaveGate gate() const { return gate_; }
    KeychainAccessibility accessibility() const { return accessibility_; }
    bool prefersSecureEnclave() const { return preferSecureEnclave_; }

  private:
    // The three names checked (keychain with invalidKey).
    void validateNames() const;

    KeychainItemKey key_;
    SecureEnclaveGate gate_;
    KeychainAccessibility accessibility_;
    std::shared_ptr<const KeychainBackend> store_;
    bool preferSecureEnclave_;
};

}  // namespace VarekSecurity
