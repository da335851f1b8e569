#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VarekSecurity/keychain/AuthContext.h"
#include "VarekSecurity/keychain/KeychainItemSnapshot.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"
#include "VarekSecurity/keychain/KeychainQuery.h"

namespace VarekSecurity {

// The one door of the kit's stores to the keychain. Calls are synchronous, never throw and
// answer keychain result codes (KeychainStatus.h); the stores turn codes into KeychainError.
// An invalidated authentication context answers authenticationFailed without a keychain call.
class KeychainBackend {
  public:
    struct ReadResult {
        std::int32_t status = 0;
        std::optional<KeychainItemSnapshot> snapshot;
    };
    struct ListResult {
        std::int32_t status = 0;
        std::vector<KeychainItemSnapshot> snapshots;  // attributes only
    };

    virtual ~KeychainBackend() = default;

    virtual ReadResult read(const KeychainQuery& query, bool returnData,
                            AuthContext* authContext) const = 0;
    virtual ListResult list(const KeychainQuery& query) const = 0;
    virtual std::int32_t add(const KeychainQuery& query, std::span<const std::uint8_t> data,
                             const KeychainPolicy& policy, AuthContext* authContext) const = 0;
    virtual std::int32_t update(const KeychainQuery& query, std::span<const std::uint8_t> data,
                                AuthContext* authContext) const = 0;
    // Renames an item and applies the policy in one update.
    virtual std::int32_t move(const KeychainQuery& source, const KeychainQuery& destination,
                              const KeychainPolicy& policy, AuthContext* authContext) const = 0;
    virtual std::int32_t remove(const KeychainQuery& query) const = 0;
};

}  // namespace VarekSecurity
