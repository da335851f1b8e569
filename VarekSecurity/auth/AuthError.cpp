// Authentication errors: the code table, the outcomes and the user sentences.
#include "VarekSecurity/auth/AuthError.h"

#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {
namespace {

constexpr RawValueTable<OwnerCheckOutcome, 5> outcomeNames{
    {"confirmed", "canceled", "failed", "lockedOut", "unavailable"}};

}  // namespace

AuthError AuthError::fromCode(std::int64_t code) {
    namespace Code = AuthErrorCode;
    switch (code) {
        case Code::authenticationFailed:
            return AuthError(Case::authenticationFailed);
        case Code::userCancel:
            return AuthError(Case::userCanceled);
        case Code::userFallback:
            return AuthError(Case::userFallback);
        case Code::systemCancel:
            return AuthError(Case::systemCanceled);
        case Code::passcodeNotSet:
            return AuthError(Case::passcodeNotSet);
        case Code::biometryNotAvailable:
            return AuthError(Case::biometryNotAvailable);
        case Code::biometryNotEnrolled:
            return AuthError(Case::biometryNotEnrolled);
        case Code::biometryLockout:
            return AuthError(Case::biometryLockout);
        case Code::appCancel:
        case Code::invalidContext:
            return AuthError(Case::appCanceled);
        case Code::notInteractive:
            return AuthError(Case::notInteractive);
        default:
            return other(code);
    }
}

const char* AuthError::what() const noexcept {
    switch (failureCase()) {
        case Case::userCanceled:
        case Case::systemCanceled:
        case Case::appCanceled:
        case Case::userFallback:
            return "Authentication was canceled.";
        case Case::authenticationFailed:
            return "Authentication failed: the password was not accepted.";
        case Case::biometryLockout:
            return "Authentication is locked after too many failed attempts.";
        case Case::biometryNotAvailable:
        case Case::biometryNotEnrolled:
            return "Biometric authentication is not available on this machine.";
        case Case::passcodeNotSet:
            return "This account has no password to authenticate with.";
        case Case::notInteractive:
            return "Authentication needs a prompt, and none can be shown.";
        case Case::policyUnavailable:
        case Case::unsupportedPlatform:
        case Case::other:
            break;
    }
    return "Authentication is not available.";
}

std::string_view rawValue(OwnerCheckOutcome outcome) { return outcomeNames.text(outcome); }
std::optional<OwnerCheckOutcome> ownerCheckOutcome(std::string_view rawValue) {
    return outcomeNames.find(rawValue);
}

OwnerCheckOutcome outcomeOf(const AuthError& error) {
    switch (error.failureCase()) {
        case AuthErrorCase::authenticationFailed:
            return OwnerCheckOutcome::failed;
        case AuthErrorCase::userCanceled:
        case AuthErrorCase::userFallback:
        case AuthErrorCase::systemCanceled:
        case AuthErrorCase::appCanceled:
            return OwnerCheckOutcome::canceled;
        case AuthErrorCase::biometryLockout:
            return OwnerCheckOutcome::lockedOut;
        default:
            return OwnerCheckOutcome::unavailable;
    }
}

}  // namespace VarekSecurity
