// The terminal colours of a Warp custom theme. Not a YAML parser: a fixed, narrow line reader
// (space indentation, key: value lines, comments, one document) that looks only at the keys
// carrying colours, each a quoted "#rrggbb". Where it differs from YAML it does so on purpose:
// an unquoted "#rrggbb" (a YAML comment) is a skipped colour, and vertical tab, form feed, NEL,
// LS and PS end lines.
//
// Invariants: nothing is kept between calls; a colour entry is stored at most once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "TermFrame/frame/TerminalThemeColors.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct WarpThemePreview {
    enum class FailureCase { wrongFileType, invalidDocument, duplicateColor, tooLarge };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        Case kind() const { return failureCase(); }
        const char* what() const noexcept override { return "The Warp theme cannot be read."; }
    };

    TermEngine::TerminalThemeColors colors;
    // Colour entries that gave no colour, plus top-level "background_image" keys.
    std::int64_t skipped = 0;

    // The extension must be "yaml" or "yml" (any case); throws Failure or the failure of
    // TesseltConfigurationPreview::readSource.
    static WarpThemePreview fromFile(const std::filesystem::path& path);
    explicit WarpThemePreview(std::span<const std::uint8_t> data);

    // The colour of one entry's raw value: a quoted "#" and six hexadecimal digits, then
    // nothing, or white space and an optional comment. Never fails.
    static std::optional<TermEngine::RGB> color(std::string_view value);

    friend bool operator==(const WarpThemePreview&, const WarpThemePreview&) = default;
};

}  // namespace OmbryLibrary
