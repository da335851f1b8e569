// The session archive file: the header "OQSA" and format version 1, then an envelope that seals
// the payload's fields under the archive key, bound to the archive's identifier by its context
// and to the header as associated data.
//
// Plaintext, all integers little-endian: capturedAt as binary64, then engineBuild, title,
// directory (zero length: absent), terminalState and fallbackText, each a u32 byte count and the
// bytes; nothing after. Pure: touches no file, key store or clock; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/archive/SessionArchivePayload.h"
#include "ai-core/base/UUID.h"
#include "common/CaseFailure.h"
#include "platform/crypto/SymmetricKey.h"

namespace OmbryLibrary {

enum class SessionArchiveCodecFailureCase {
    unsupportedVersion,  // carries the version byte found
    malformed,
    invalidMetadata,
    sizeLimitExceeded,
};

struct SessionArchiveCodec {
    static constexpr std::array<std::uint8_t, 4> magic{'O', 'Q', 'S', 'A'};
    static constexpr std::uint8_t formatVersion = 1;
    static constexpr std::size_t headerLength = magic.size() + 1;

    static constexpr std::size_t maximumArchiveBytes = 18'874'368;
    static constexpr std::size_t maximumTerminalStateBytes = 16'777'216;
    static constexpr std::size_t maximumEngineBuildBytes = 256;
    static constexpr std::size_t maximumTitleBytes = 4'096;
    static constexpr std::size_t maximumDirectoryBytes = 16'384;
    static constexpr std::size_t maximumFallbackTextBytes = 1'048'576;

    // Names the archive format in every archive's envelope context; fixed once archives exist.
    static constexpr std::string_view contextLabel = "ombry.session-archive.v";
    static_assert(contextLabel.size() == 23);

    // No sentence of its own for the user: the store decides what is shown.
    class Failure final
        : public OmbryCommon::CaseFailure<SessionArchiveCodecFailureCase, std::uint8_t> {
      public:
        static Failure unsupportedVersion(std::uint8_t found) {
            return Failure(Case::unsupportedVersion, found);
        }
        static Failure malformed() { return Failure(Case::malformed, 0); }
        static Failure invalidMetadata() { return Failure(Case::invalidMetadata, 0); }
        static Failure sizeLimitExceeded() { return Failure(Case::sizeLimitExceeded, 0); }
        // The byte of unsupportedVersion, else 0.
        std::uint8_t versionFound() const { return payload(); }
        const char* what() const noexcept override;

      private:
        Failure(Case failureCase, std::uint8_t value) : CaseFailure(failureCase, value) {}
    };

    // The archive file of the payload. Checks, in order: a finite date, a non-empty engineBuild
    // and a directory that is absent or not empty (invalidMetadata); every string valid UTF-8
    // (malformed: such a file could never be opened); the limits of engineBuild, title,
    // directory, terminalState and fallbackText (sizeLimitExceeded); then seals. Throws Failure
    // or Envelope::Failure.
    static std::vector<std::uint8_t> encode(const SessionArchivePayload& payload,
                                            const VarekAICore::UUID& identifier,
                                            const OmbryCrypto::SymmetricKey& key);

    // The payload of an archive file sealed for the expected identifier. Checks, in order: the
    // file limit (sizeLimitExceeded), more than a header (malformed), the magic (malformed), the
    // version byte (unsupportedVersion), the envelope (its failures passed on), then the fields
    // in file order, each length against its limit before its bytes are taken. The terminal state
    // holds a buffer of its own. Throws Failure or
    // Envelope::Failure; never returns part of a payload.
    static SessionArchivePayload decode(std::span<const std::uint8_t> file,
                                        const VarekAICore::UUID& expectedIdentifier,
                                        const OmbryCrypto::SymmetricKey& key);

    // contextLabel, the version in decimal, "|" and the identifier in upper case.
    static std::string envelopeContext(const VarekAICore::UUID& identifier, std::uint8_t version);
};

}  // namespace OmbryLibrary
