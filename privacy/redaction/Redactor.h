#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "privacy/redaction/ScreenshotRedaction.h"

namespace TermPrivacy {

// Text that has been through redaction.
struct RedactedText {
    std::string value;
    friend bool operator==(const RedactedText&, const RedactedText&) = default;
};

// An ordered list of regular-expression rules (ICU syntax), each hiding its whole match or its
// first capture group. Ranges are UTF-16 code units of the examined text.
//
// Invariants: at least one rule; immutable once built; the compiled patterns are shared between
// copies and safe to use from any thread at once.
class Redactor {
public:
    struct Range {
        std::int64_t location = 0;
        std::int64_t length = 0;
        std::int64_t end() const { return location + length; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    // Preview limit in UTF-16 code units.
    static constexpr std::int64_t defaultPreviewLimit = 16384;
    static constexpr std::string_view previewLimitMarker = "[content hidden: preview limit]";
    static constexpr std::string_view hiddenMarker = "[content hidden]";
    static constexpr std::string_view redactedMarker = "[REDACTED]";

    // Absent when the options give no rule.
    static std::optional<Redactor> make(const ScreenshotRedaction& options);
    // The credentials-only redactor, built once per process (absent when none of its patterns
    // compiled).
    static const Redactor* secretsOnly();
    // The redactor of the default options, built once per process (absent when none of its
    // patterns compiled): a copy shares its compiled rules, so state that starts with the
    // defaults compiles nothing.
    static const std::optional<Redactor>& defaults();

    std::vector<Range> matchRanges(std::u16string_view text) const;
    // The positions of the code units that lie in any match; positions holds one entry per code
    // unit of the text.
    std::set<std::int64_t> maskedPositions(std::u16string_view text, std::span<const std::int64_t> positions) const;
    bool redactsKeyBlocks() const { return redactsKeyBlocks_; }
    std::size_t ruleCount() const;

    // Whether the credentials rules find anything in the whole text.
    static bool containsSecrets(std::u16string_view text);
    static bool containsSecrets(std::string_view utf8);
    // A copy with credentials and private-key block lines replaced by "[REDACTED]"; a text
    // longer than the limit is refused whole.
    static std::string redactedPreview(std::string_view utf8, std::int64_t limit = defaultPreviewLimit);
    static bool startsKeyBlock(std::u16string_view line);
    static bool endsKeyBlock(std::u16string_view line);

private:
    // The compiled rules (defined with the matching code).
    struct Rules;
    Redactor(std::shared_ptr<const Rules> rules, bool redactsKeyBlocks)
        : rules_(std::move(rules)), redactsKeyBlocks_(redactsKeyBlocks) {}
    std::u16string redactLine(std::u16string_view line) const;

    std::shared_ptr<const Rules> rules_;
    bool redactsKeyBlocks_ = false;
};

}  // namespace TermPrivacy
