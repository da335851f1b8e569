#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VarekSecurity/keychain/KeychainAccessibility.h"
#include "platform/keychain/KeychainItem.h"

namespace VarekSecurity {

// One item's name in the legacy keychain. Its text form never shows it.
struct LegacyKeychainIdentity {
    std::string service;
    std::string account;
    std::optional<std::string> accessGroup;
    bool explicitLocalOnly = false;

    // The attributes that find the item: service, account, the group when there is one, and
    // local items only when explicitLocalOnly is set.
    OmbryKeychain::ItemQuery securityAttributes() const;
    const char* description() const { return "LegacyKeychainIdentity(<redacted>)"; }

    bool operator==(const LegacyKeychainIdentity&) const = default;
};

// Access to legacy items, answering keychain result codes and never throwing. Read, update and
// delete act only when exactly one item answers to the name: two give duplicateItem, and an
// item that vanishes after it was found gives invalidItemReference.
class LegacyKeychainBackend {
  public:
    struct ReadResult {
        std::int32_t status = 0;
        std::optional<OmbryKeychain::SecretBytes> data;
    };

    virtual ~LegacyKeychainBackend() = default;
    virtual ReadResult read(const LegacyKeychainIdentity& identity, bool returnData) const = 0;
    virtual std::int32_t update(const LegacyKeychainIdentity& identity,
                                std::span<const std::uint8_t> data) const = 0;
    virtual std::int32_t add(const LegacyKeychainIdentity& identity,
                             std::span<const std::uint8_t> data,
                             KeychainAccessibility accessibility) const = 0;
    virtual std::int32_t remove(const LegacyKeychainIdentity& identity) const = 0;
};

// The keychain calls under the legacy backend: a seam for tests.
class LegacySecItemCalls {
  public:
    virtual ~LegacySecItemCalls() = default;
    virtual std::int32_t copyMatching(const OmbryKeychain::ItemQuery& query,
                                      const OmbryKeychain::MatchOptions& options,
                                      std::vector<OmbryKeychain::ItemRecord>& results) const = 0;
    virtual std::int32_t update(const OmbryKeychain::ItemQuery& query,
                                const std::vector<std::string>& itemList,
                                const OmbryKeychain::ItemChanges& changes) const = 0;
    virtual std::int32_t add(const OmbryKeychain::ItemQuery& name,
                             std::span<const std::uint8_t> data,
                             const std::string& accessible) const = 0;
    virtual std::int32_t remove(const OmbryKeychain::ItemQuery& query,
                                const std::vector<std::string>& itemList) const = 0;
};

// The calls as the keyring answers them.
class NativeLegacySecItemCalls final : public LegacySecItemCalls {
  public:
    std::int32_t copyMatching(const OmbryKeychain::ItemQuery& query,
                              const OmbryKeychain::MatchOptions& options,
                              std::vector<OmbryKeychain::ItemRecord>& results) const override;
    std::int32_t update(const OmbryKeychain::ItemQuery& query,
                        const std::vector<std::string>& itemList,
                        const OmbryKeychain::ItemChanges& changes) const override;
    std::int32_t add(const OmbryKeychain::ItemQuery& name, std::span<const std::uint8_t> data,
                     const std::string& accessible) const override;
    std::int32_t remove(const OmbryKeychain::ItemQuery& query,
                        const std::vector<std::string>& itemList) const override;
};

class SystemLegacyKeychainBackend final : public LegacyKeychainBackend {
  public:
    explicit SystemLegacyKeychainBackend(
        std::shared_ptr<const LegacySecItemCalls> calls = std::make_shared<NativeLegacySecItemCalls>())
        : calls_(std::move(calls)) {}

    ReadResult read(const LegacyKeychainIdentity& identity, bool returnData) const override;
    std::int32_t update(const LegacyKeychainIdentity& identity,
                        std::span<const std::uint8_t> data) const override;
    std::int32_t add(const LegacyKeychainIdentity& identity, std::span<const std::uint8_t> data,
                     KeychainAccessibility accessibility) const override;
    std::int32_t remove(const LegacyKeychainIdentity& identity) const override;

  private:
    std::shared_ptr<const LegacySecItemCalls> calls_;
};

}  // namespace VarekSecurity
