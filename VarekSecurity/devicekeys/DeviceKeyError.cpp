// Device key errors: sentences and hashing.
#include "VarekSecurity/devicekeys/DeviceKeyError.h"

#include <functional>

namespace VarekSecurity {

const char* DeviceKeyError::what() const noexcept {
    switch (failureCase()) {
        case Case::secureEnclaveUnavailable:
            return "This machine has no secure enclave.";
        case Case::accessControlFailed:
            return "The key's access rule could not be made.";
        case Case::keyCreationFailed:
            return "The device key could not be created.";
        case Case::keyUseFailed:
            return "The device key could not be used.";
        case Case::malformedKey:
            return "The stored device key is damaged.";
        case Case::keychain:
            return keychainError() ? keychainError()->what() : "The keychain failed.";
    }
    return "The device key could not be used.";
}

std::size_t DeviceKeyError::hash() const {
    const auto caseHash = std::hash<int>{}(static_cast<int>(failureCase()));
    return keychainError() ? caseHash ^ (keychainError()->hash() << 1) : caseHash;
}

}  // namespace VarekSecurity
