// Device key errors: sentences and hashing.
#include "devicekeys/DeviceKeyError.h"

#include <functional>

namespace VarekSecurity {

const char* DeviceKeyError::what() const noexcept {
    switch (case_) {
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
            return keychainError_ ? keychainError_->what() : "The keychain failed.";
    }
    return "The device key could not be used.";
}

std::size_t DeviceKeyError::hash() const {
    const auto caseHash = std::hash<int>{}(static_cast<int>(case_));
    return keychainError_ ? caseHash ^ (keychainError_->hash() << 1) : caseHash;
}

}  // namespace VarekSecurity
