#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace VarekSecurity {

// Which owner authentication a check asks for. Stored and coded as the case name.
enum class AuthPolicy : std::uint8_t { deviceOwner, biometricsOnly, biometricsOrCompanion };

inline constexpr std::array<AuthPolicy, 3> allAuthPolicies = {
    AuthPolicy::deviceOwner, AuthPolicy::biometricsOnly, AuthPolicy::biometricsOrCompanion};

std::string_view rawValue(AuthPolicy policy);
// Exactly a case name; nothing otherwise.
std::optional<AuthPolicy> authPolicy(std::string_view rawValue);

// The biometry a machine offers. This machine offers none.
enum class BiometryKind : std::uint8_t { none, touchID, faceID, opticID };

std::string_view rawValue(BiometryKind kind);
std::optional<BiometryKind> biometryKind(std::string_view rawValue);
// The kind of a platform biometry type: 1, 2 and 4 name a kind, anything else is none.
BiometryKind biometryKindOfType(std::int64_t platformType);

}  // namespace VarekSecurity
