#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

#include "common/CaseFailure.h"
#include "VarekSecurity/keychain/KeychainError.h"

namespace VarekSecurity {

enum class DeviceKeyErrorCase : std::uint8_t {
    secureEnclaveUnavailable,
    accessControlFailed,
    keyCreationFailed,
    keyUseFailed,
    malformedKey,
    keychain,  // carries the KeychainError
};

// The one error of device key operations; a keychain failure is carried as `keychain`.
class DeviceKeyError
    : public OmbryCommon::CaseFailure<DeviceKeyErrorCase, std::optional<KeychainError>> {
  public:
    // A case without payload (not keychain).
    explicit DeviceKeyError(Case failureCase) : CaseFailure(failureCase) {}
    static DeviceKeyError keychain(KeychainError error) {
        return DeviceKeyError(Case::keychain, std::move(error));
    }

    const std::optional<KeychainError>& keychainError() const { return payload(); }
    const char* what() const noexcept override;
    std::size_t hash() const;

  private:
    DeviceKeyError(Case failureCase, KeychainError error)
        : CaseFailure(failureCase, std::move(error)) {}
};

}  // namespace VarekSecurity
