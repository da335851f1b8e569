/*
 * Returns bytes from the system generator or throws, so a caller never receives a buffer the
 * generator reported as failed.
 */
#include "VarekSecurity/random/SecureRandom.h"

#include "platform/crypto/SystemRandom.h"

namespace VarekSecurity {

const char* SecureRandom::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidCount:
            return "Random bytes were requested in an unsupported amount.";
        case Case::generatorFailed:
            return "The system random generator failed.";
    }
    return "The system random generator failed.";
}

OmbryCrypto::SecretBytes SecureRandom::bytes(std::int64_t count) {
    // Tested while count is still signed, since a negative value would turn into a huge size in
    // the cast below.
    if (count < minCount || count > maxCount) throw Failure::invalidCount(count);
    OmbryCrypto::SecretBytes buffer(static_cast<std::size_t>(count), 0);
    const auto status = OmbryCrypto::SystemRandom::fill(buffer);
    if (status != 0) throw Failure::generatorFailed(status);
    return buffer;
}

}  // namespace VarekSecurity
