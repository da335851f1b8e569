// Item names: their limits and their queries.
#include "VarekSecurity/keychain/KeychainItemKey.h"

#include "VarekSecurity/keychain/KeychainError.h"

namespace VarekSecurity {

// Checks item names against their byte limits and turns a key into the query that matches it.
// validate applies one field check to each part in turn and stops at the first failure. query
// copies the parts without checking them, so validate has to be called separately where the limits
// matter.
void validateKeychainField(std::string_view value, std::string_view name, std::size_t maxBytes) {
    if (value.empty()) throw KeychainError::invalidKey(std::string(name) + " is empty");
    // The size is in bytes, not characters, and the limit itself is allowed: an account of 4096
    // bytes passes, one of 4097 throws. The message gives the field's name and limit, not its
    // value.
    if (value.size() > maxBytes) {
        throw KeychainError::invalidKey(std::string(name) + " exceeds " +
                                        std::to_string(maxBytes) + " bytes");
    }
}

void KeychainItemKey::validate() const {
    validateKeychainField(service, "service", serviceLimit);
    validateKeychainField(account, "account", accountLimit);
    validateKeychainField(accessGroup, "accessGroup", accessGroupLimit);
}

KeychainQuery KeychainItemKey::query(KeychainSyncMatch synchronizable,
                                     KeychainQuery::Location location) const {
    return {service, account, accessGroup, synchronizable, location, std::nullopt};
}

std::string KeychainItemKey::description() const {
    return "KeychainItemKey(service: " + service + ", group: " + accessGroup + ")";
}

}  // namespace VarekSecurity
