/*
 * Writes and reads the sealed archive file. Encoding checks the payload, lays the header and the
 * length-prefixed fields out in one buffer and seals that buffer in place; decoding checks the
 * header, opens the envelope and walks the plaintext with a cursor in the same field order. The
 * two directions must change together, since the order of the fields is not recorded in the file.
 * No state is kept between calls.
 */
#include "OmbryLibrary/archive/SessionArchiveCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "VarekSecurity/envelope/Envelope.h"
#include "ai-core/base/UnicodeText.h"
#include "platform/crypto/SecretBytes.h"

namespace OmbryLibrary {
namespace {

using Codec = SessionArchiveCodec;
using Failure = SessionArchiveCodec::Failure;

static_assert(std::endian::native == std::endian::little, "the archive layout is little-endian");
constexpr std::size_t lengthFieldBytes = 4;
constexpr std::size_t dateBytes = 8;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lowest byte first: 300 in 4 bytes is appended as 2C 01 00 00. Bytes of the value above byteCount
// are dropped, so callers must have checked the range.
void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value,
                        std::size_t byteCount) {
    for (std::size_t i = 0; i < byteCount; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Valid UTF-8, with a quick pass over the ASCII that archived output mostly is.
bool isValidText(std::string_view text) {
    std::size_t ascii = 0;
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    for (std::uint64_t word; ascii + sizeof word <= text.size(); ascii += sizeof word) {
        std::memcpy(&word, text.data() + ascii, sizeof word);
        // Everything before this word is ASCII, so no multi-byte character can straddle the cut.
        // The full check then starts at the word's first byte, and also covers a tail shorter than
        // 8 bytes.
        if (word & highBits) break;
    }
    return VarekAICore::isValidUTF8(text.substr(ascii));
}

// Takes bytes from the front of the opened plaintext; a read past the end is malformed.
class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    // The returned span points into the plaintext and is valid only while that buffer stays as it
    // is. The count is compared with what is left, so no sum can overflow.
    std::span<const std::uint8_t> take(std::size_t count) {
        if (count > rest_.size()) throw Failure::malformed();
        const auto taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }
    // A length field and that many bytes; a length over the limit is refused before the bytes
    // are taken.
    std::span<const std::uint8_t> field(std::size_t limit) {
        const auto raw = take(lengthFieldBytes);
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < lengthFieldBytes; ++i)
            length |= std::uint32_t(raw[i]) << (8 * i);
        if (length > limit) throw Failure::sizeLimitExceeded();
        return take(length);
    }
    // Returns a copy, so the string outlives the plaintext buffer.
    std::string text(std::size_t limit) {
        const auto bytes = field(limit);
        std::string out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!isValidText(out)) throw Failure::malformed();
        return out;
    }
    bool atEnd() const { return rest_.empty(); }

  private:
    std::span<const std::uint8_t> rest_;
};

// The terminal state in a buffer of its own, nothing else of the plaintext left in it. When the
// state is most of the plaintext, the plaintext's buffer becomes the state's (moved to its front,
// the rest wiped and cut off) rather than a second large buffer being filled; otherwise it is
// copied and the plaintext released.
std::vector<std::uint8_t> ownTerminalState(std::vector<std::uint8_t> plaintext, std::size_t offset,
                                           std::size_t length) {
    // With 100 bytes of plaintext, a state of 40 is copied (80 < 100), while one of 50 reuses the
    // buffer.
    if (length * 2 < plaintext.size())
        return std::vector<std::uint8_t>(plaintext.begin() + std::ptrdiff_t(offset),
                                         plaintext.begin() + std::ptrdiff_t(offset + length));
    // Source and target may overlap, which memmove allows and memcpy does not. The wipe must come
    // before the resize, because shrinking a vector leaves the old bytes in its spare capacity.
    std::memmove(plaintext.data(), plaintext.data() + offset, length);
    OmbryCrypto::cleanse(plaintext.data() + length, plaintext.size() - length);
    plaintext.resize(length);
    return plaintext;
}

// A directory that is present but empty is refused because the file marks an absent one by zero
// length, so it would read back as absent. Text is checked before sizes: an oversized string that
// is also invalid UTF-8 reports malformed.
void checkEncodable(const SessionArchivePayload& payload) {
    if (!std::isfinite(payload.capturedAt) || payload.engineBuild.empty() ||
        (payload.directory && payload.directory->empty()))
        throw Failure::invalidMetadata();
    const std::string_view directory =
        payload.directory ? std::string_view(*payload.directory) : std::string_view();
    for (std::string_view text :
         {std::string_view(payload.engineBuild), std::string_view(payload.title), directory,
          std::string_view(payload.fallbackText)})
        if (!isValidText(text)) throw Failure::malformed();
    if (payload.engineBuild.size() > Codec::maximumEngineBuildBytes ||
        payload.title.size() > Codec::maximumTitleBytes ||
        directory.size() > Codec::maximumDirectoryBytes ||
        payload.terminalState.size() > Codec::maximumTerminalStateBytes ||
        payload.fallbackText.size() > Codec::maximumFallbackTextBytes)
        throw Failure::sizeLimitExceeded();
}

}  // namespace

const char* SessionArchiveCodec::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::unsupportedVersion:
            return "The session archive has an unsupported format version.";
        case Case::malformed:
            return "The session archive is malformed.";
        case Case::invalidMetadata:
            return "The session archive has invalid metadata.";
        case Case::sizeLimitExceeded:
            return "The session archive is over its size limit.";
    }
    return "The session archive could not be read.";
}

// For version 1 the result is "ombry.session-archive.v1|" followed by the identifier. Sealing and
// opening must build the same text, or the envelope does not open.
std::string SessionArchiveCodec::envelopeContext(const VarekAICore::UUID& identifier,
                                                 std::uint8_t version) {
    return std::string(contextLabel) + std::to_string(unsigned(version)) + "|" + identifier.text();
}

std::vector<std::uint8_t> SessionArchiveCodec::encode(const SessionArchivePayload& payload,
                                                      const VarekAICore::UUID& identifier,
                                                      const OmbryCrypto::SymmetricKey& key) {
    checkEncodable(payload);
    const std::string_view directory =
        payload.directory ? std::string_view(*payload.directory) : std::string_view();
    // This order is the file format; decode() takes the fields in the same sequence.
    const std::span<const std::uint8_t> fields[] = {
        bytesOf(payload.engineBuild), bytesOf(payload.title), bytesOf(directory),
        payload.terminalState, bytesOf(payload.fallbackText)};
    // The date and the five length fields add 8 + 5 x 4 = 28 bytes to the fields' own contents.
    std::size_t plaintextLength = dateBytes;
    for (const auto field : fields) plaintextLength += lengthFieldBytes + field.size();

    // The file is built in one buffer, appended to so that no byte is written twice, and sealed
    // where it stands: archives are large.
    using VarekSecurity::Envelope;
    std::vector<std::uint8_t> file;
    file.reserve(headerLength + Envelope::overhead + plaintextLength);
    // Leaves room for the header and for what the envelope puts before its plaintext; the fields
    // are then appended exactly where sealing expects them.
    file.resize(headerLength + Envelope::plaintextOffset);
    std::memcpy(file.data(), magic.data(), magic.size());
    file[magic.size()] = formatVersion;
    appendLittleEndian(file, std::bit_cast<std::uint64_t>(payload.capturedAt), dateBytes);
    for (const auto field : fields) {
        appendLittleEndian(file, field.size(), lengthFieldBytes);
        file.insert(file.end(), field.begin(), field.end());
    }
    file.resize(file.size() + Envelope::tagLength);
    // The spans are taken only after the last resize, since a reallocation would leave them
    // pointing at freed memory.
    const std::span<std::uint8_t> whole(file);
    const std::span<const std::uint8_t> header = whole.first(headerLength);
    Envelope::sealInPlace(whole.subspan(headerLength), key,
                          envelopeContext(identifier, formatVersion), header);
    // The field limits add up to 17,846,528 bytes, so this last check covers them together with
    // the lengths, header and envelope.
    if (file.size() > maximumArchiveBytes) throw Failure::sizeLimitExceeded();
    return file;
}

SessionArchivePayload SessionArchiveCodec::decode(std::span<const std::uint8_t> file,
                                                  const VarekAICore::UUID& expectedIdentifier,
                                                  const OmbryCrypto::SymmetricKey& key) {
    if (file.size() > maximumArchiveBytes) throw Failure::sizeLimitExceeded();
    // A file of just the header is refused too. From here on, the magic and the version byte can
    // be read without running past the end.
    if (file.size() <= headerLength) throw Failure::malformed();
    if (!std::equal(magic.begin(), magic.end(), file.begin())) throw Failure::malformed();
    // Tested before the envelope is opened, so a file of another version is reported as that and
    // not as a failed seal.
    if (file[magic.size()] != formatVersion) throw Failure::unsupportedVersion(file[magic.size()]);
    const auto header = file.first(headerLength);
    // The context is built from the identifier the caller expects, so an archive stored under
    // another identifier's name does not open.
    auto plaintext =
        VarekSecurity::Envelope::open(file.subspan(headerLength), key,
                                      envelopeContext(expectedIdentifier, formatVersion), header);

    Cursor cursor(plaintext);
    const auto dateField = cursor.take(dateBytes);
    std::uint64_t dateBits = 0;
    for (std::size_t i = 0; i < dateBytes; ++i) dateBits |= std::uint64_t(dateField[i]) << (8 * i);
    SessionArchivePayload payload;
    payload.capturedAt = std::bit_cast<double>(dateBits);
    payload.engineBuild = cursor.text(maximumEngineBuildBytes);
    if (!std::isfinite(payload.capturedAt) || payload.engineBuild.empty())
        throw Failure::invalidMetadata();
    payload.title = cursor.text(maximumTitleBytes);
    auto directory = cursor.text(maximumDirectoryBytes);
    if (!directory.empty()) payload.directory = std::move(directory);
    const auto state = cursor.field(maximumTerminalStateBytes);
    // Kept as an offset because the plaintext vector is moved into ownTerminalState() below.
    const auto stateOffset = std::size_t(state.data() - plaintext.data());
    payload.fallbackText = cursor.text(maximumFallbackTextBytes);
    if (!cursor.atEnd()) throw Failure::malformed();
    // Must come last: the cursor and the state span both point into the plaintext, which this call
    // takes over and may shift or wipe.
    payload.terminalState = ownTerminalState(std::move(plaintext), stateOffset, state.size());
    return payload;
}

}  // namespace OmbryLibrary
