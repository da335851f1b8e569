#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/CaseFailure.h"

namespace VarekSecurity {

enum class AuthErrorCase : std::uint8_t {
    userCanceled,
    systemCanceled,
    appCanceled,
    userFallback,
    authenticationFailed,
    biometryLockout,
    biometryNotAvailable,
    biometryNotEnrolled,
    passcodeNotSet,
    notInteractive,
    policyUnavailable,
    unsupportedPlatform,
    other,  // carries the platform's error code
};

// The one error of owner authentication. Only `other` carries a value: the platform's code.
class AuthError : public OmbryCommon::CaseFailure<AuthErrorCase, std::int64_t> {
  public:
    // A case without payload (every case but other).
    explicit AuthError(Case failureCase) : CaseFailure(failureCase, 0) {}
    static AuthError other(std::int64_t code) { return AuthError(Case::other, code); }
    // The kit's error for an authentication error code (the table of codes -1 ... -10, -1004;
    // any other code is `other` carrying it).
    static AuthError fromCode(std::int64_t code);

    const char* what() const noexcept override;

  private:
    AuthError(Case failureCase, std::int64_t value) : CaseFailure(failureCase, value) {}
};

// The authentication error codes the kit maps.
namespace AuthErrorCode {
inline constexpr std::int64_t authenticationFailed = -1;
inline constexpr std::int64_t userCancel = -2;
inline constexpr std::int64_t userFallback = -3;
inline constexpr std::int64_t systemCancel = -4;
inline constexpr std::int64_t passcodeNotSet = -5;
inline constexpr std::int64_t biometryNotAvailable = -6;
inline constexpr std::int64_t biometryNotEnrolled = -7;
inline constexpr std::int64_t biometryLockout = -8;
inline constexpr std::int64_t appCancel = -9;
inline constexpr std::int64_t invalidContext = -10;
inline constexpr std::int64_t notInteractive = -1004;
}  // namespace AuthErrorCode

// What an owner check comes to.
enum class OwnerCheckOutcome : std::uint8_t { confirmed, canceled, failed, lockedOut, unavailable };

std::string_view rawValue(OwnerCheckOutcome outcome);
std::optional<OwnerCheckOutcome> ownerCheckOutcome(std::string_view rawValue);
// The outcome an authentication error stands for.
OwnerCheckOutcome outcomeOf(const AuthError& error);

}  // namespace VarekSecurity
