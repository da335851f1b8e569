/*
 * Carries out the store's keychain operations on the keyring and reports status codes for the
 * caller to interpret. Operations given an AuthContext refuse an invalidated one with
 * authenticationFailed before touching the keyring, while a null context passes. Listing and
 * removal take no context. A move renames the existing item instead of copying it.
 */
#pragma once

#include "VarekSecurity/keychain/KeychainBackend.h"

namespace VarekSecurity {

// The keychain backend over the user's keyring (OmbryKeychain). Stateless; any thread.
class SystemKeychainBackend final : public KeychainBackend {
  public:
    ReadResult read(const KeychainQuery& query, bool returnData,
                    AuthContext* authContext) const override;
    ListResult list(const KeychainQuery& query) const override;
    std::int32_t add(const KeychainQuery& query, std::span<const std::uint8_t> data,
                     const KeychainPolicy& policy, AuthContext* authContext) const override;
    std::int32_t update(const KeychainQuery& query, std::span<const std::uint8_t> data,
                        AuthContext* authContext) const override;
    std::int32_t move(const KeychainQuery& source, const KeychainQuery& destination,
                      const KeychainPolicy& policy, AuthContext* authContext) const override;
    std::int32_t remove(const KeychainQuery& query) const override;
};

}  // namespace VarekSecurity
