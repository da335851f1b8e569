#pragma once

#include <cstdint>

#include "common/CaseFailure.h"
#include "platform/crypto/SecretBytes.h"

namespace VarekSecurity {

// Random bytes from the system's cryptographic generator, within fixed bounds per call.
struct SecureRandom {
    static constexpr std::int64_t minCount = 1;
    static constexpr std::int64_t maxCount = 65'536;

    enum class FailureCase : std::uint8_t {
        invalidCount,     // carries the requested count
        generatorFailed,  // carries the generator's status code
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase, std::int64_t> {
      public:
        static Failure invalidCount(std::int64_t count) { return {Case::invalidCount, count}; }
        static Failure generatorFailed(std::int32_t status) {
            return {Case::generatorFailed, status};
        }
        const char* what() const noexcept override;

      private:
        Failure(Case failureCase, std::int64_t value) : CaseFailure(failureCase, value) {}
    };

    // Exactly count random bytes (minCount ... maxCount). The bytes are wiped when released.
    static OmbryCrypto::SecretBytes bytes(std::int64_t count);
};

}  // namespace VarekSecurity
