#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/crypto/ByteParts.h"
#include "common/CaseFailure.h"
#include "platform/crypto/SecretBytes.h"
#include "VarekSecurity/xwing/XWing.h"

namespace VarekSecurity {

// HPKE (RFC 9180) in base mode with one ciphersuite: the X-Wing KEM, HKDF-SHA256 and
// AES-256-GCM. A context seals or opens exactly one message (sequence number 0), as the
// single-shot API of the RFC does.
struct Hpke {
    static constexpr std::uint16_t kemId = 0x647a;   // X-Wing
    static constexpr std::uint16_t kdfId = 0x0001;   // HKDF-SHA256
    static constexpr std::uint16_t aeadId = 0x0002;  // AES-256-GCM
    static constexpr std::size_t tagLength = 16;

    enum class FailureCase : std::uint8_t {
        encapsulationFailed,  // the recipient's public key was refused
        decapsulationFailed,  // the encapsulated key was refused
        contextUsed,          // a single-shot context was asked for a second message
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase, std::int64_t> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase, 0) {}
        const char* what() const noexcept override;
    };

    // The AEAD key and base nonce of a key schedule; wiped when released.
    class Context {
      public:
        Context(OmbryCrypto::SecretBytes key, OmbryCrypto::SecretBytes baseNonce);
        // Seals plaintext into output (plaintext length + tagLength bytes).
        void seal(OmbryCrypto::ByteParts associatedData, std::span<const std::uint8_t> plaintext,
                  std::span<std::uint8_t> output);
        // Opens ciphertext (plaintext length + tagLength bytes) into plaintext; false when it
        // does not authenticate (plaintext is then wiped).
        [[nodiscard]] bool open(OmbryCrypto::ByteParts associatedData,
                                std::span<const std::uint8_t> ciphertext,
                                std::span<std::uint8_t> plaintext);

      private:
        void use();
        OmbryCrypto::SecretBytes key_;
        OmbryCrypto::SecretBytes baseNonce_;
        bool used_ = false;
    };

    struct Sender {
        std::vector<std::uint8_t> encapsulatedKey;
        Context context;
    };

    // SetupBaseS with a fresh encapsulation, or with a fixed X-Wing encapsulation seed.
    static Sender setupBaseSender(const XWing::PublicKey& recipient,
                                  std::span<const std::uint8_t> info);
    static Sender setupBaseSender(
        const XWing::PublicKey& recipient, std::span<const std::uint8_t> info,
        std::span<const std::uint8_t, XWing::encapsulationSeedLength> seed);
    // SetupBaseR.
    static Context setupBaseRecipient(std::span<const std::uint8_t> encapsulatedKey,
                                      const XWing::PrivateKey& recipient,
                                      std::span<const std::uint8_t> info);
};

}  // namespace VarekSecurity
