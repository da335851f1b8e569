// The key that encrypts the history database, fetched from the user's keyring, or a refusal:
// a memory-only build never touches the keyring; an encrypted database that exists gets only
// its existing key, never a new one.
#pragma once

#include <asio/awaitable.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "VarekSecurity/keychain/SymmetricKeyStore.h"
#include "platform/crypto/SymmetricKey.h"

namespace OmbryLibrary::HistoryKeyProvider {

inline constexpr const char* account = "history-encryption-v2";
inline constexpr int keyByteCount = 32;

// The build must stay memory-only; message() is the policy's sentence for the reason.
class MemoryOnly final : public std::exception {
  public:
    explicit MemoryOnly(VarekSecurity::KeychainGroupPolicy::MemoryOnlyReason reason);
    const VarekSecurity::KeychainGroupPolicy::MemoryOnlyReason& reason() const { return reason_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    bool operator==(const MemoryOnly& other) const { return reason_ == other.reason_; }

  private:
    VarekSecurity::KeychainGroupPolicy::MemoryOnlyReason reason_;
    std::string message_;
};

// (service, account, access group) to a key store; may throw.
using StoreFactory = std::function<std::shared_ptr<const VarekSecurity::SymmetricKeyStore>(
    const std::string& service, const std::string& account, const std::string& accessGroup)>;

// The key store over the system keyring: the default policy, 32 bytes, no backup.
std::shared_ptr<const VarekSecurity::SymmetricKeyStore> keychainStore(
    const std::string& service, const std::string& account, const std::string& accessGroup);

// Throws MemoryOnly, the factory's error, HistoryStoreError::encryptionRequired (existingOnly and
// no stored key) or the kit's KeychainError.
asio::awaitable<OmbryCrypto::SymmetricKey> key(
    VarekSecurity::KeychainGroupPolicy::Resolution resolution, std::string service,
    bool existingOnly, StoreFactory makeStore);
// The same on the calling thread.
OmbryCrypto::SymmetricKey keyBlocking(
    const VarekSecurity::KeychainGroupPolicy::Resolution& resolution, const std::string& service,
    bool existingOnly, const StoreFactory& makeStore);

}  // namespace OmbryLibrary::HistoryKeyProvider
