#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "VarekSecurity/failure/SealedDataFailure.h"
#include "platform/crypto/SymmetricKey.h"

namespace VarekSecurity {

using OmbryCrypto::SymmetricKey;

// The kit's format for private data at rest, sealed under a 32-byte master key.
//
// Format version 1: version 0x01, suite 0x01, a 32-byte random salt (these 34 bytes are the
// header), then the AES-GCM combined form: a 12-byte random nonce, the ciphertext and the 16-byte
// tag. No length field: the envelope ends where the caller's buffer ends (62 + n bytes).
// Every envelope has its own message key: HKDF-SHA256(master key, salt, infoLabel + context).
// The header followed by the caller's associated data is the GCM associated data. Neither the
// context nor the associated data is stored: the opener presents them again.
struct Envelope {
    enum class Suite : std::uint8_t {
        aesGCM256HKDFSHA256 = 1,
    };
    static constexpr std::array<Suite, 1> allSuites{Suite::aesGCM256HKDFSHA256};

    static constexpr std::uint8_t formatVersion = 1;
    static constexpr std::size_t masterKeyByteCount = 32;
    static constexpr std::size_t saltLength = 32;
    static constexpr std::size_t headerLength = 2 + saltLength;
    static constexpr std::size_t nonceLength = 12;
    static constexpr std::size_t tagLength = 16;
    static constexpr std::size_t overhead = headerLength + nonceLength + tagLength;  // 62
    // Fixed for format version 1: another label makes every stored envelope unreadable.
    static constexpr std::string_view infoLabel = "varek.envelope.v1|";

    enum class FailureCase : std::uint8_t {
        invalidKeySize,  // carries the master key's size in bits
        emptyContext,
        malformed,
        unsupportedVersion,  // carries the version byte found
        unsupportedSuite,    // carries the suite byte found
        authenticationFailed,
        randomFailure,
    };
    class Failure : public SealedDataFailure<Failure, FailureCase> {
      public:
        static Failure invalidKeySize(std::int64_t bits) { return {Case::invalidKeySize, bits}; }
        static Failure authenticationFailed() { return {Case::authenticationFailed, 0}; }
        static Failure randomFailure() { return {Case::randomFailure, 0}; }
        const char* what() const noexcept override;

      private:
        friend SealedDataFailure;
        Failure(Case failureCase, std::int64_t value) : SealedDataFailure(failureCase, value) {}
    };

    // The envelope of plaintext under masterKey, bound to context and associatedData.
    // Checks, in order: key size, empty context; then draws salt and nonce.
    static std::vector<std::uint8_t> seal(std::span<const std::uint8_t> plaintext,
                                          const SymmetricKey& masterKey, std::string_view context,
                                          std::span<const std::uint8_t> associatedData = {});

    // Where sealInPlace expects the plaintext in its buffer: after the header and the nonce.
    static constexpr std::size_t plaintextOffset = headerLength + nonceLength;

    // The same envelope made inside the caller's buffer, for large plaintexts that should not be
    // copied: envelope is overhead + n bytes long with the n plaintext bytes at plaintextOffset;
    // on return it holds the envelope (on failure it is wiped). Same checks and failures as
    // seal; a buffer shorter than overhead is malformed.
    static void sealInPlace(std::span<std::uint8_t> envelope, const SymmetricKey& masterKey,
                            std::string_view context,
                            std::span<const std::uint8_t> associatedData = {});

    // The plaintext of an envelope, released only after its tag verified. Checks, in order: key
    // size, empty context, at least 2 bytes, version, suite, at least 62 bytes, then the tag.
    static std::vector<std::uint8_t> open(std::span<const std::uint8_t> envelope,
                                          const SymmetricKey& masterKey, std::string_view context,
                                          std::span<const std::uint8_t> associatedData = {});
};

}  // namespace VarekSecurity
