#pragma once

#include <memory>
#include <optional>

#include "VarekSecurity/keychain/KeychainBackend.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"
#include "VarekSecurity/keychain/SymmetricKeyStore.h"

namespace VarekSecurity {

// One random key of 16, 24 or 32 bytes kept as a device-bound, never synchronised keychain
// item. It is created once and never replaced, rotated or deleted here: an item of the wrong
// size or policy makes both operations fail until someone removes it. Several callers, in one
// process or several, may create it at once; they all end with the same key. Both operations
// throw KeychainError only.
class KeychainSymmetricKeyStore final : public SymmetricKeyStore {
  public:
    // Throws invalidPolicy for a synchronizable policy, a policy that is not device only
    // (unless backup-restore is allowed), a size other than 16, 24 or 32, or a user check the
    // keychain cannot enforce, in that order.
    KeychainSymmetricKeyStore(std::shared_ptr<const KeychainBackend> store, KeychainItemKey key,
                              KeychainPolicy policy, int byteCount, bool allowsBackupRestore);

    asio::awaitable<std::optional<OmbryCrypto::SymmetricKey>> existingKey() const override;
    asio::awaitable<OmbryCrypto::SymmetricKey> loadOrCreateKey() const override;

    // The same steps on the calling thread.
    std::optional<OmbryCrypto::SymmetricKey> existingKeyBlocking() const;
    OmbryCrypto::SymmetricKey loadOrCreateKeyBlocking() const;

    const KeychainItemKey& key() const { return key_; }
    const KeychainPolicy& policy() const { return policy_; }
    int byteCount() const { return byteCount_; }

  private:
    KeychainItemKey key_;
    KeychainPolicy policy_;
    int byteCount_;
    std::shared_ptr<const KeychainBackend> store_;
};

}  // namespace VarekSecurity
