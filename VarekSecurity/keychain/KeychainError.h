#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace VarekSecurity {

// The one error of every keychain operation of the kit. Its text (what()) never carries an
// account or item data: only a case, a fixed message or a result code.
class KeychainError : public std::exception {
  public:
    enum class Case : std::uint8_t {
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

    // A case without payload (not invalidPolicy, invalidKey or unexpected).
    explicit KeychainError(Case failureCase);
    static KeychainError invalidPolicy(std::string message);
    static KeychainError invalidKey(std::string message);
    static KeychainError unexpected(std::int32_t status);
    // The error a keychain result code stands for; nothing is logged.
    static KeychainError fromStatus(std::int32_t status);

    Case failureCase() const { return case_; }
    const std::string& message() const { return message_; }
    // The result code the case stands for; nothing for the kit's own cases.
    std::optional<std::int32_t> osStatus() const;
    bool isLocked() const { return case_ == Case::locked; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const KeychainError& other) const {
        return case_ == other.case_ && message_ == other.message_ && status_ == other.status_;
    }
    std::size_t hash() const;

  private:
    KeychainError(Case failureCase, std::string message, std::int32_t status);
    Case case_;
    std::string message_;
    std::int32_t status_ = 0;
    std::string description_;
};

}  // namespace VarekSecurity
