#pragma once

#include <asio/awaitable.hpp>
#include <optional>

#include "platform/crypto/SymmetricKey.h"

namespace VarekSecurity {

// Where an encrypted store gets its master key; a fixed key can stand in for the keychain.
class SymmetricKeyStore {
  public:
    virtual ~SymmetricKeyStore() = default;
    // The stored key, or nothing.
    virtual asio::awaitable<std::optional<OmbryCrypto::SymmetricKey>> existingKey() const = 0;
    // The stored key, made and stored first when there is none.
    virtual asio::awaitable<OmbryCrypto::SymmetricKey> loadOrCreateKey() const = 0;
};

}  // namespace VarekSecurity
