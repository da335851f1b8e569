#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace VarekSecurity {

// Which user check guards a keychain item.
enum class KeychainProtection : std::uint8_t { none, userPresence, biometryAny, biometryCurrentSet };

inline constexpr std::array<KeychainProtection, 4> allKeychainProtections = {
    KeychainProtection::none, KeychainProtection::userPresence, KeychainProtection::biometryAny,
    KeychainProtection::biometryCurrentSet};

std::string_view rawValue(KeychainProtection protection);
std::optional<KeychainProtection> keychainProtection(std::string_view rawValue);

// The access-control flags of the check: 0, 1, 2 and 8.
std::uint32_t accessControlFlags(KeychainProtection protection);

}  // namespace VarekSecurity
