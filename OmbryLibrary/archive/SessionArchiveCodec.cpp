#include "OmbryLibrary/archive/SessionArchiveCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "VarekSecurity/envelope/Envelope.h"
#include "ai-core/base/UnicodeText.h"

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

void appendLength(std::vector<std::uint8_t>& out, std::size_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    for (std::size_t shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendField(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    appendLength(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Takes bytes from the front of the opened plaintext; a read past the end is malformed.
class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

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
    std::string text(std::size_t limit) {
        const auto bytes = field(limit);
        std::string out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!VarekAICore::isValidUTF8(out)) throw Failure::malformed();
        return out;
    }
    bool atEnd() const { return rest_.empty(); }

  private:
    std::span<const std::uint8_t> rest_;
};

void checkEncodable(const SessionArchivePayload& payload) {
    if (!std::isfinite(payload.capturedAt) || payload.engineBuild.empty() ||
        (payload.directory && payload.directory->empty()))
        throw Failure::invalidMetadata();
    const std::string_view directory =
        payload.directory ? std::string_view(*payload.directory) : std::string_view();
    for (std::string_view text :
         {std::string_view(payload.engineBuild), std::string_view(payload.title), directory,
          std::string_view(payload.fallbackText)})
        if (!VarekAICore::isValidUTF8(text)) throw Failure::malformed();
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
    std::vector<std::uint8_t> plaintext;
    plaintext.reserve(dateBytes + 5 * lengthFieldBytes + payload.engineBuild.size() +
                      payload.title.size() + directory.size() + payload.terminalState.size() +
                      payload.fallbackText.size());
    const auto dateBits = std::bit_cast<std::uint64_t>(payload.capturedAt);
    for (std::size_t shift = 0; shift < 64; shift += 8)
        plaintext.push_back(static_cast<std::uint8_t>(dateBits >> shift));
    appendField(plaintext, bytesOf(payload.engineBuild));
    appendField(plaintext, bytesOf(payload.title));
    appendField(plaintext, bytesOf(directory));
    appendField(plaintext, payload.terminalState);
    appendField(plaintext, bytesOf(payload.fallbackText));

    std::array<std::uint8_t, headerLength> header{};
    std::memcpy(header.data(), magic.data(), magic.size());
    header[magic.size()] = formatVersion;
    const auto sealed = VarekSecurity::Envelope::seal(
        plaintext, key, envelopeContext(identifier, formatVersion), header);
    if (header.size() + sealed.size() > maximumArchiveBytes) throw Failure::sizeLimitExceeded();
    std::vector<std::uint8_t> file(header.size() + sealed.size());
    std::memcpy(file.data(), header.data(), header.size());
    std::memcpy(file.data() + header.size(), sealed.data(), sealed.size());
    return file;
}

SessionArchivePayload SessionArchiveCodec::decode(std::span<const std::uint8_t> file,
                                                  const VarekAICore::UUID& expectedIdentifier,
                                                  const OmbryCrypto::SymmetricKey& key) {
    if (file.size() > maximumArchiveBytes) throw Failure::sizeLimitExceeded();
    if (file.size() <= headerLength) throw Failure::malformed();
    if (!std::equal(magic.begin(), magic.end(), file.begin())) throw Failure::malformed();
    if (file[magic.size()] != formatVersion) throw Failure::unsupportedVersion(file[magic.size()]);
    const auto header = file.first(headerLength);
    const auto plaintext =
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
    payload.terminalState.assign(state.begin(), state.end());
    payload.fallbackText = cursor.text(maximumFallbackTextBytes);
    if (!cursor.atEnd()) throw Failure::malformed();
    return payload;
}

}  // namespace OmbryLibrary
