#pragma once

#include <cstdint>

// The result codes of keychain calls. They keep the numbers the security kit's callers know, so
// that every layer above speaks one code space whatever serves the items underneath.
namespace OmbryKeychain::Status {

inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t userCanceled = -128;
inline constexpr std::int32_t parameter = -50;
inline constexpr std::int32_t notAvailable = -25291;  // no keyring can be reached
inline constexpr std::int32_t authenticationFailed = -25293;
inline constexpr std::int32_t duplicateItem = -25299;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t invalidItemReference = -25304;
inline constexpr std::int32_t noDefaultKeychain = -25307;
inline constexpr std::int32_t interactionNotAllowed = -25308;  // the keyring is locked
inline constexpr std::int32_t internalComponent = -2070;
inline constexpr std::int32_t decode = -26275;
inline constexpr std::int32_t missingEntitlement = -34018;

}  // namespace OmbryKeychain::Status
