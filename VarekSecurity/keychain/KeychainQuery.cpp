// Keychain queries: the legacy form and the text form.
#include "VarekSecurity/keychain/KeychainQuery.h"

namespace VarekSecurity {

// Builds the query for the legacy keychain and gives queries a text form that leaves out the
// account.
KeychainQuery KeychainQuery::legacyFileKeychain(std::string service, std::string account) {
    return {std::move(service), std::move(account), std::nullopt, KeychainSyncMatch::localOnly,
            Location::legacyFileKeychain, std::nullopt};
}

std::string KeychainQuery::description() const {
    // Both name tables are indexed by the enum's value and must keep the order of its enumerators.
    static constexpr const char* matchNames[] = {"localOnly", "syncedOnly", "any"};
    static constexpr const char* locationNames[] = {"dataProtection", "legacyFileKeychain"};
    // Presence decides, not content: an empty account still shows "<set>", and "*" means that none
    // was given.
    return "KeychainQuery(service: " + service + ", account: " + (account ? "<set>" : "*") +
           ", group: " + accessGroup.value_or("-") +
           ", sync: " + matchNames[static_cast<std::size_t>(synchronizable)] +
           ", location: " + locationNames[static_cast<std::size_t>(location)] + ")";
}

}  // namespace VarekSecurity
