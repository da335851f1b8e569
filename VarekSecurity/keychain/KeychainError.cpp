// Keychain error texts and the mapping from keychain result codes.
#include "VarekSecurity/keychain/KeychainError.h"

#include <array>
#include <functional>
#include <string_view>

#include "platform/keychain/KeychainStatus.h"

namespace VarekSecurity {
namespace {

namespace Status = OmbryKeychain::Status;

// Turns keychain result codes into typed errors and back, and fixes each error's text when it is
// built. A table holds a row per case with its text and, where one code belongs to the case, that
// code. fromStatus goes from code to case with a switch, osStatus goes from case to code through
// the table, so a change to one has to be matched in the other. The factories and the public
// constructor all end in the private constructor, which composes the text.
struct CaseText {
    std::string_view text;
    std::optional<std::int32_t> status;
};

// Rows are looked up by the numeric value of the case, so they must stand in the order of
// KeychainErrorCase. The array size rejects a surplus row but not a lacking one, which would leave
// an empty text at the end.
constexpr std::array<CaseText, 12> caseTexts = {{
    {"KeychainError.locked (errSecInteractionNotAllowed)", Status::interactionNotAllowed},
    {"KeychainError.userCanceled", Status::userCanceled},
    {"KeychainError.authenticationFailed", Status::authenticationFailed},
    {"KeychainError.missingEntitlement (-34018)", Status::missingEntitlement},
    {"KeychainError.policyMismatch", std::nullopt},
    {"KeychainError.invalidPolicy", std::nullopt},
    {"KeychainError.invalidKey", std::nullopt},
    {"KeychainError.malformedData", std::nullopt},
    {"KeychainError.migrationConflict", std::nullopt},
    {"KeychainError.migrationRecoveryRequired", std::nullopt},
    {"KeychainError.verificationFailed", std::nullopt},
    {"KeychainError.unexpected", std::nullopt},
}};

const CaseText& textOf(KeychainError::Case failureCase) {
    return caseTexts[static_cast<std::size_t>(failureCase)];
}

}  // namespace

KeychainError::KeychainError(Case failureCase) : KeychainError(failureCase, {}, 0) {}

KeychainError::KeychainError(Case failureCase, std::string message, std::int32_t status)
    : CaseFailure(failureCase, {std::move(message), status}) {
    description_ = std::string(textOf(failureCase).text);
    // The message parameter has been moved into the base by now, so the text is taken from
    // payload(). An invalidKey with "service is empty" reads "KeychainError.invalidKey(service is
    // empty)", and unexpected with -50 reads "KeychainError.unexpected(-50)".
    if (failureCase == Case::invalidPolicy || failureCase == Case::invalidKey) {
        description_ += "(" + payload().message + ")";
    } else if (failureCase == Case::unexpected) {
        description_ += "(" + std::to_string(payload().status) + ")";
    }
}

KeychainError KeychainError::invalidPolicy(std::string message) {
    return {Case::invalidPolicy, std::move(message), 0};
}

KeychainError KeychainError::invalidKey(std::string message) {
    return {Case::invalidKey, std::move(message), 0};
}

KeychainError KeychainError::unexpected(std::int32_t status) {
    return {Case::unexpected, {}, status};
}

// Success and item-not-found have no branch here and would come back as unexpected, so callers
// sort those out first, as readSnapshot does.
KeychainError KeychainError::fromStatus(std::int32_t status) {
    switch (status) {
        case Status::missingEntitlement:
            return KeychainError(Case::missingEntitlement);
        case Status::interactionNotAllowed:
            return KeychainError(Case::locked);
        case Status::authenticationFailed:
            return KeychainError(Case::authenticationFailed);
        case Status::userCanceled:
            return KeychainError(Case::userCanceled);
        default:
            return unexpected(status);
    }
}

std::optional<std::int32_t> KeychainError::osStatus() const {
    // The code of unexpected differs from error to error, so it comes from the payload; its table
    // row holds none.
    if (failureCase() == Case::unexpected) return payload().status;
    return textOf(failureCase()).status;
}

std::size_t KeychainError::hash() const {
    // The text contains the case and the payload that goes with it, so hashing the text covers
    // both.
    return std::hash<std::string>{}(description_);
}

}  // namespace VarekSecurity
