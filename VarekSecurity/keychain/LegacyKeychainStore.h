#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "VarekSecurity/keychain/LegacyKeychainBackend.h"

namespace VarekSecurity {

// Reads, writes and deletes legacy keychain items, only ever when exactly one item answers to
// a name. Failures are KeychainError, mapped without log lines: two items of one name are
// unexpected(-25299), an item that vanished mid-call unexpected(-25304).
class LegacyKeychainStore {
  public:
    LegacyKeychainStore(std::string service, std::optional<std::string> group,
                        bool explicitLocalOnly, KeychainAccessibility accessibility,
                        std::shared_ptr<const LegacyKeychainBackend> backend =
                            std::make_shared<SystemLegacyKeychainBackend>());

    // invalidKey("invalid legacy identity") unless the service is 1 to 255 bytes, the account
    // 1 to 4096 and the group, when present, 1 to 255.
    LegacyKeychainIdentity identity(const std::string& account) const;

    std::optional<OmbryKeychain::SecretBytes> read(const std::string& account) const;
    bool contains(const std::string& account) const;
    // Replaces the item's bytes, or adds the item with the store's accessibility.
    void write(std::span<const std::uint8_t> data, const std::string& account) const;
    void remove(const std::string& account) const;

  private:
    std::string service_;
    std::optional<std::string> group_;
    bool explicitLocalOnly_;
    KeychainAccessibility accessibility_;
    std::shared_ptr<const LegacyKeychainBackend> backend_;
};

}  // namespace VarekSecurity
