#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "common/CaseFailure.h"

namespace VarekSecurity {

enum class KeychainErrorCase : std::uint8_t {
    locked,
    userCanceled,
    authenticationFailed,
    missingEntitlement,
    policyMismatch,
    invalidPolicy,  // carries a message
    invalidKey,     // carries a message
    malformedData,
    migrationConflict,
    migrationRecoveryRequired,
    verificationFailed,
    unexpected,  // carries the result code
};

// What a keychain error carries: the message of invalidPolicy and invalidKey, the result code of
// unexpected (empty and 0 otherwise).
struct KeychainErrorDetail {
    std::string message;
    std::int32_t status = 0;
    bool operator==(const KeychainErrorDetail&) const = default;
};

// The one error of every keychain operation of the kit. Its text (what()) never carries an
// account or item data: only a case, a fixed message or a result code.
class KeychainError : public OmbryCommon::CaseFailure<KeychainErrorCase, KeychainErrorDetail> {
  public:

    // A case without payload (not invalidPolicy, invalidKey or unexpected).
    explicit KeychainError(Case failureCase);
    static KeychainError invalidPolicy(std::string message);
    static KeychainError invalidKey(std::string message);
    static KeychainError unexpected(std::int32_t status);
    // The error a keychain result code stands for; nothing is logged.
    static KeychainError fromStatus(std::int32_t status);

    const std::string& message() const { return payload().message; }
    // The result code the case stands for; nothing for the kit's own cases.
    std::optional<std::int32_t> osStatus() const;
    bool isLocked() const { return failureCase() == Case::locked; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    std::size_t hash() const;

  private:
    KeychainError(Case failureCase, std::string message, std::int32_t status);
    std::string description_;
};

}  // namespace VarekSecurity
