/*
 * Turns each failure case into a fixed message; string literals need no allocation and outlive the
 * exception.
 */
#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

const char* CryptoFailure::what() const noexcept {
    switch (failureCase()) {
        case Case::providerError:
            return "The cryptographic provider failed.";
        case Case::invalidLength:
            return "A cryptographic input has the wrong length.";
        case Case::randomFailure:
            return "The random generator failed.";
    }
    // Reached only if the case holds a value outside the enumerators.
    return "The cryptographic provider failed.";
}

}  // namespace OmbryCrypto
