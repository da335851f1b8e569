#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/identifiers/AIIdentifiers.h"

namespace VarekAICore {

// An encoded JPEG or PNG image carried by a request.
// Invariants (checked when made, so an attachment is never invalid): the source id passes the
// identifier rule; 1 to maximumAttachmentBytes bytes beginning with the format's signature; the
// data classes hold "image" and not "no-user-data".
class AIImageAttachment final {
  public:
    enum class Format { jpeg, png };
    static std::string_view rawValue(Format format) {
        return format == Format::jpeg ? "image/jpeg" : "image/png";
    }
    static std::optional<Format> format(std::string_view raw);

    static constexpr std::size_t maximumAttachmentBytes = 4'194'304;
    static constexpr std::size_t maximumImageAttachments = 4;
    static constexpr std::size_t maximumTotalImageBytes = 8'388'608;

    // Fails with AIError::policyDenied(), whichever rule is broken.
    AIImageAttachment(std::string sourceID, Format format, std::vector<std::uint8_t> bytes,
                      std::set<AIDataClass> dataClasses);

    const std::string& sourceID() const { return sourceID_; }
    Format format() const { return format_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    const std::set<AIDataClass>& dataClasses() const { return dataClasses_; }

    bool operator==(const AIImageAttachment&) const = default;
    // Names the format and size only: "AIImageAttachment(image/png, 1234 bytes, <private>)".
    std::string description() const;

  private:
    std::string sourceID_;
    Format format_;
    std::vector<std::uint8_t> bytes_;
    std::set<AIDataClass> dataClasses_;
};

}  // namespace VarekAICore
