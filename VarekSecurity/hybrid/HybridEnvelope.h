#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "VarekSecurity/failure/SealedDataFailure.h"
#include "VarekSecurity/xwing/XWing.h"

namespace VarekSecurity {

// Bytes sealed to a recipient's X-Wing public key with single-shot HPKE (base mode, X-Wing KEM,
// HKDF-SHA256, AES-256-GCM), bound to a caller context and associated data.
//
// Format version 1: version 0x01, suite 0x02, the encapsulated key's length k (two bytes, high
// byte first) and the encapsulated key (these 4 + k bytes are the header), then the HPKE
// ciphertext with its 16-byte tag. HPKE info = infoLabel + context; HPKE associated data = the
// header followed by the caller's associated data.
struct HybridEnvelope {
    enum class Suite : std::uint8_t {
        xWingMLKEM768X25519SHA256AESGCM256 = 2,
    };
    static constexpr std::array<Suite, 1> allSuites{Suite::xWingMLKEM768X25519SHA256AESGCM256};

    static constexpr std::uint8_t formatVersion = 1;
    static constexpr std::size_t fixedHeaderLength = 4;
    static constexpr std::size_t maxEncapsulatedKeyLength = 65'535;
    // Fixed for format version 1: another label makes every stored hybrid envelope unreadable.
    static constexpr std::string_view infoLabel = "varek.hpke.v1|";

    enum class FailureCase : std::uint8_t {
        emptyContext,
        malformed,
        unsupportedVersion,  // carries the version byte found
        unsupportedSuite,    // carries the suite byte found
        sealFailed,
        openFailed,
    };
    class Failure : public SealedDataFailure<Failure, FailureCase> {
      public:
        static Failure sealFailed() { return {Case::sealFailed, 0}; }
        static Failure openFailed() { return {Case::openFailed, 0}; }
        const char* what() const noexcept override;

      private:
        friend SealedDataFailure;
        Failure(Case failureCase, std::int64_t value) : SealedDataFailure(failureCase, value) {}
    };

    // A new X-Wing private key; a failure to draw it is sealFailed.
    static XWing::PrivateKey generatePrivateKey();

    // Checks, in order: empty context; then one encapsulation and one AEAD pass.
    static std::vector<std::uint8_t> seal(std::span<const std::uint8_t> plaintext,
                                          const XWing::PublicKey& recipient,
                                          std::string_view context,
                                          std::span<const std::uint8_t> associatedData = {});

    // The plaintext, released only after it authenticated. Checks, in order: empty context, at
    // least 4 bytes, version, suite, at least one byte after the header, then decapsulation and
    // the tag.
    static std::vector<std::uint8_t> open(std::span<const std::uint8_t> sealed,
                                          const XWing::PrivateKey& recipient,
                                          std::string_view context,
                                          std::span<const std::uint8_t> associatedData = {});
};

}  // namespace VarekSecurity
