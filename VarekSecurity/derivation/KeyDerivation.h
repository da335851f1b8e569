#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"
#include "platform/crypto/SymmetricKey.h"

namespace VarekSecurity {

using OmbryCrypto::SymmetricKey;

// Key derivation with HKDF-SHA256, and keyed fingerprints: stable, non-reversible identifiers
// of some bytes under a secret key.
struct KeyDerivation {
    // HKDF-SHA256 gives at most 255 blocks of 32 bytes.
    static constexpr std::int64_t maxOutputByteCount = 8'160;
    // Fixed for good: another label changes every fingerprint.
    static constexpr std::string_view fingerprintLabel = "varek.fingerprint.v1|";
    static constexpr std::size_t fingerprintLength = 64;

    enum class FailureCase : std::uint8_t {
        invalidOutputByteCount,  // carries the requested count
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase, std::int64_t> {
      public:
        static Failure invalidOutputByteCount(std::int64_t count) {
            return {Case::invalidOutputByteCount, count};
        }
        const char* what() const noexcept override;

      private:
        Failure(Case failureCase, std::int64_t value) : CaseFailure(failureCase, value) {}
    };

    // HKDF-SHA256 of key under salt with info = the UTF-8 bytes of info, nothing added.
    // An output length outside 1 ... maxOutputByteCount is refused with invalidOutputByteCount.
    static SymmetricKey deriveKey(const SymmetricKey& key, std::string_view info,
                                  std::span<const std::uint8_t> salt, std::int64_t outputByteCount);

    // HMAC-SHA256 of bytes under HKDF-SHA256(key, no salt, fingerprintLabel + context), as 64
    // lowercase hexadecimal digits. Checks neither the key size nor the context.
    static std::string fingerprint(std::span<const std::uint8_t> bytes, const SymmetricKey& key,
                                   std::string_view context);
};

}  // namespace VarekSecurity
