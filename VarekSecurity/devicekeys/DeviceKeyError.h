#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

#include "keychain/KeychainError.h"

namespace VarekSecurity {

// The one error of device key operations; a keychain failure is carried as `keychain`.
class DeviceKeyError : public std::exception {
  public:
    enum class Case : std::uint8_t {
        secureEnclaveUnavailable,
        accessControlFailed,
        keyCreationFailed,
        keyUseFailed,
        malformedKey,
        keychain,  // carries the KeychainError
    };

    // A case without payload (not keychain).
    explicit DeviceKeyError(Case failureCase) : case_(failureCase) {}
    static DeviceKeyError keychain(KeychainError error) {
        DeviceKeyError wrapped(Case::keychain);
        wrapped.keychainError_ = std::move(error);
        return wrapped;
    }

    Case failureCase() const { return case_; }
    const std::optional<KeychainError>& keychainError() const { return keychainError_; }
    const char* what() const noexcept override;

    bool operator==(const DeviceKeyError& other) const {
        return case_ == other.case_ && keychainError_ == other.keychainError_;
    }
    std::size_t hash() const;

  private:
    Case case_;
    std::optional<KeychainError> keychainError_;
};

}  // namespace VarekSecurity
