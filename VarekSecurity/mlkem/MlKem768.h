#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/CaseFailure.h"
#include "platform/crypto/SecretBytes.h"

namespace VarekSecurity {

// ML-KEM-768, the module-lattice key encapsulation of FIPS 203, with its input checks and
// implicit rejection: decapsulating a changed ciphertext gives a key derived from the secret
// rejection seed and the ciphertext, never a failure.
struct MlKem768 {
    static constexpr std::size_t encapsulationKeyLength = 1'184;
    static constexpr std::size_t decapsulationKeyLength = 2'400;
    static constexpr std::size_t ciphertextLength = 1'088;
    static constexpr std::size_t sharedSecretLength = 32;
    static constexpr std::size_t seedLength = 32;  // each of d and z, and the message m

    enum class FailureCase : std::uint8_t {
        invalidEncapsulationKey,  // wrong length, or a coefficient not below q
        invalidDecapsulationKey,  // wrong length, or its stored hash does not match its key
        invalidCiphertext,        // wrong length
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase, std::int64_t> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase, 0) {}
        const char* what() const noexcept override;
    };

    struct KeyPair {
        std::vector<std::uint8_t> encapsulationKey;
        OmbryCrypto::SecretBytes decapsulationKey;
    };
    struct Encapsulation {
        std::vector<std::uint8_t> ciphertext;
        OmbryCrypto::SecretBytes sharedSecret;
    };
    using Seed = std::span<const std::uint8_t, seedLength>;

    // ML-KEM.KeyGen with fresh random d and z.
    static KeyPair generateKeyPair();
    // ML-KEM.KeyGen_internal(d, z): the same seeds give the same keys.
    static KeyPair generateKeyPair(Seed d, Seed z);

    // ML-KEM.Encaps with a fresh random message.
    static Encapsulation encapsulate(std::span<const std::uint8_t> encapsulationKey);
    // ML-KEM.Encaps_internal(ek, m), after the encapsulation key checks.
    static Encapsulation encapsulate(std::span<const std::uint8_t> encapsulationKey, Seed message);

    // ML-KEM.Decaps, after the ciphertext and decapsulation key checks.
    static OmbryCrypto::SecretBytes decapsulate(std::span<const std::uint8_t> decapsulationKey,
                                                std::span<const std::uint8_t> ciphertext);
};

}  // namespace VarekSecurity
