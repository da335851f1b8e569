// The legacy keychain store.
#include "VarekSecurity/keychain/LegacyKeychainStore.h"

#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "platform/keychain/KeychainStatus.h"

namespace VarekSecurity {
namespace {

namespace Status = OmbryKeychain::Status;

// Counts bytes, not characters, and the limit itself is allowed: with a limit of 255, a text of
// 255 bytes passes while 256 bytes or an empty text fail.
bool fits(const std::string& text, std::size_t limit) {
    return !text.empty() && text.size() <= limit;
}

}  // namespace

LegacyKeychainStore::LegacyKeychainStore(std::string service, std::optional<std::string> group,
                                         bool explicitLocalOnly,
                                         KeychainAccessibility accessibility,
                                         std::shared_ptr<const LegacyKeychainBackend> backend)
    : service_(std::move(service)),
      group_(std::move(group)),
      explicitLocalOnly_(explicitLocalOnly),
      accessibility_(accessibility),
      backend_(std::move(backend)) {}

// The constructor accepts any service and group, so this is where they are checked, again for each
// call and before the backend is asked. A store without a group is fine, but a group that is
// present and empty is refused.
LegacyKeychainIdentity LegacyKeychainStore::identity(const std::string& account) const {
    if (!fits(service_, KeychainItemKey::serviceLimit) ||
        !fits(account, KeychainItemKey::accountLimit) ||
        (group_ && !fits(*group_, KeychainItemKey::accessGroupLimit))) {
        throw KeychainError::invalidKey("invalid legacy identity");
    }
    return {service_, account, group_, explicitLocalOnly_};
}

std::optional<OmbryKeychain::SecretBytes> LegacyKeychainStore::read(
    const std::string& account) const {
    // The flag asks for the item's bytes along with the status.
    auto result = backend_->read(identity(account), true);
    if (result.status == Status::itemNotFound) return std::nullopt;
    if (result.status != Status::success) throw KeychainError::fromStatus(result.status);
    // Success without bytes is an error, so an empty optional from this method means only that the
    // item is absent.
    if (!result.data) throw KeychainError(KeychainError::Case::malformedData);
    // The move is needed because a member of a local is not moved on return by itself; without it
    // the secret bytes would be copied.
    return std::move(result.data);
}

// Asks for the status alone, without the bytes. Two items of one name throw and do not count as
// true.
bool LegacyKeychainStore::contains(const std::string& account) const {
    const auto result = backend_->read(identity(account), false);
    if (result.status == Status::itemNotFound) return false;
    if (result.status != Status::success) throw KeychainError::fromStatus(result.status);
    return true;
}

// Tries update, then add, then update once more. Updating first keeps an existing item in place,
// and the add runs only when the name was not found.
void LegacyKeychainStore::write(std::span<const std::uint8_t> data,
                                const std::string& account) const {
    const auto name = identity(account);
    const auto updated = backend_->update(name, data);
    if (updated == Status::success) return;
    if (updated != Status::itemNotFound) throw KeychainError::fromStatus(updated);
    // The accessibility is passed only here; the updates hand over nothing but the new bytes.
    const auto added = backend_->add(name, data, accessibility_);
    if (added == Status::success) return;
    if (added != Status::duplicateItem) throw KeychainError::fromStatus(added);
    // Someone added the item between the two calls above, so its bytes are replaced now. This is
    // the last attempt: if the item has vanished again, itemNotFound is thrown too.
    const auto retried = backend_->update(name, data);
    if (retried != Status::success) throw KeychainError::fromStatus(retried);
}

// Removing an absent item succeeds, so the call can be repeated. Other failures throw, including
// duplicateItem when two items share the name.
void LegacyKeychainStore::remove(const std::string& account) const {
    const auto status = backend_->remove(identity(account));
    if (status != Status::success && status != Status::itemNotFound) {
        throw KeychainError::fromStatus(status);
    }
}

}  // namespace VarekSecurity
