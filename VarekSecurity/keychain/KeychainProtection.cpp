// Protection classes: names and access-control flags.
#include "VarekSecurity/keychain/KeychainProtection.h"

#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {
namespace {

// Keeps the names and flags of the protection classes in two tables that follow the enum's order,
// so a new class needs an entry at the same position in both.
constexpr RawValueTable<KeychainProtection, 4> names{
    {"none", "userPresence", "biometryAny", "biometryCurrentSet"}};
// Flags are not the enum's values: biometryCurrentSet has the value 3 but the flag 8, so a cast
// cannot replace this table.
constexpr std::array<std::uint32_t, 4> flags = {0, 1, 2, 8};

}  // namespace

std::string_view rawValue(KeychainProtection protection) { return names.text(protection); }

std::optional<KeychainProtection> keychainProtection(std::string_view rawValue) {
    return names.find(rawValue);
}

std::uint32_t accessControlFlags(KeychainProtection protection) {
    return flags[static_cast<std::size_t>(protection)];
}

}  // namespace VarekSecurity
