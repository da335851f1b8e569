#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/CaseFailure.h"
#include "platform/crypto/SecretBytes.h"

namespace VarekSecurity {

// The X-Wing hybrid KEM: ML-KEM-768 combined with X25519, as specified by the Internet-Draft
// named in `specification` (this revision and no other; later revisions may change the bytes).
//
// A private key is a 32-byte seed, expanded with SHAKE256 into ML-KEM-768 seeds d and z and an
// X25519 private key. The public key is pk_M ‖ pk_X (1,216 bytes), a ciphertext ct_M ‖ ct_X
// (1,120 bytes), and the shared secret SHA3-256(ss_M ‖ ss_X ‖ ct_X ‖ pk_X ‖ label).
struct XWing {
    static constexpr std::string_view specification = "draft-connolly-cfrg-xwing-kem-06";
    static constexpr std::size_t privateKeyLength = 32;
    static constexpr std::size_t publicKeyLength = 1'216;
    static constexpr std::size_t ciphertextLength = 1'120;
    static constexpr std::size_t sharedSecretLength = 32;
    static constexpr std::size_t encapsulationSeedLength = 64;

    enum class FailureCase : std::uint8_t {
        invalidPublicKey,   // wrong length, an ML-KEM key failing its checks, or a low-order X25519
                            // key
        invalidCiphertext,  // wrong length or a low-order X25519 part
        invalidPrivateKey,  // wrong length
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase, std::int64_t> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase, 0) {}
        const char* what() const noexcept override;
    };

    class PublicKey {
      public:
        // Throws Failure(invalidPublicKey) for a length other than publicKeyLength.
        explicit PublicKey(std::span<const std::uint8_t> bytes);
        std::span<const std::uint8_t, publicKeyLength> bytes() const { return bytes_; }

      private:
        std::array<std::uint8_t, publicKeyLength> bytes_{};
    };

    // The seed with its expansion, kept so that decapsulation does not expand it again. Wiped
    // when released.
    class PrivateKey {
      public:
        // Throws Failure(invalidPrivateKey) for a length other than privateKeyLength.
        explicit PrivateKey(std::span<const std::uint8_t> seed);
        std::span<const std::uint8_t> seed() const { return seed_; }
        const PublicKey& publicKey() const { return publicKey_; }

      private:
        friend struct XWing;
        OmbryCrypto::SecretBytes seed_;
        OmbryCrypto::SecretBytes mlKemDecapsulationKey_;
        OmbryCrypto::SecretBytes x25519PrivateKey_;
        PublicKey publicKey_;
    };

    struct Encapsulation {
        std::vector<std::uint8_t> ciphertext;
        OmbryCrypto::SecretBytes sharedSecret;
    };

    // A private key from a fresh random seed.
    static PrivateKey generatePrivateKey();

    // Encapsulation with fresh randomness, or with the given 64 bytes (ML-KEM message ‖ X25519
    // ephemeral key): the same seed gives the same ciphertext and secret.
    static Encapsulation encapsulate(const PublicKey& recipient);
    static Encapsulation encapsulate(const PublicKey& recipient,
                                     std::span<const std::uint8_t, encapsulationSeedLength> seed);

    static OmbryCrypto::SecretBytes decapsulate(const PrivateKey& privateKey,
                                                std::span<const std::uint8_t> ciphertext);
};

}  // namespace VarekSecurity
