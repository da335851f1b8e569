/*
 * Makes image attachments that are valid from the start: the constructor checks every rule before
 * storing anything, and there are no setters to undo that. Size and leading bytes are examined,
 * but the image is not decoded.
 */
#include "ai-core/model/AIImageAttachment.h"

#include <algorithm>
#include <array>

#include "ai-core/errors/AIError.h"

namespace VarekAICore {

// Matches exactly and by case, so "image/jpg" and "IMAGE/PNG" both give nothing.
std::optional<AIImageAttachment::Format> AIImageAttachment::format(std::string_view raw) {
    if (raw == "image/jpeg") return Format::jpeg;
    if (raw == "image/png") return Format::png;
    return std::nullopt;
}

namespace {
constexpr std::array<std::uint8_t, 3> jpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

template <std::size_t N>
bool beginsWith(const std::vector<std::uint8_t>& bytes,
                const std::array<std::uint8_t, N>& signature) {
    // The size test must come first, as std::equal reads N bytes from the start of bytes without
    // knowing where they end.
    return bytes.size() >= N && std::equal(signature.begin(), signature.end(), bytes.begin());
}
}  // namespace

AIImageAttachment::AIImageAttachment(std::string sourceID, Format format,
                                     std::vector<std::uint8_t> bytes,
                                     std::set<AIDataClass> dataClasses) {
    // Reads the arguments before they are moved from below; the signature tested is that of the
    // claimed format, so PNG bytes passed as jpeg fail.
    bool valid = isValidIdentifier(sourceID) && !bytes.empty() &&
                 bytes.size() <= maximumAttachmentBytes &&
                 dataClasses.contains(AIDataClass::image) &&
                 !dataClasses.contains(AIDataClass::noUserData) &&
                 (format == Format::png ? beginsWith(bytes, pngSignature)
                                        : beginsWith(bytes, jpegSignature));
    if (!valid) throw AIError::policyDenied();
    sourceID_ = std::move(sourceID);
    format_ = format;
    bytes_ = std::move(bytes);
    dataClasses_ = std::move(dataClasses);
}

std::string AIImageAttachment::description() const {
    return "AIImageAttachment(" + std::string(rawValue(format_)) + ", " +
           std::to_string(bytes_.size()) + " bytes, <private>)";
}

}  // namespace VarekAICore
