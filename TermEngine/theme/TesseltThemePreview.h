#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "TermFrame/frame/FrameTypes.h"
#include "common/CaseFailure.h"

namespace TermEngine {

// The colours a theme or configuration file in the terminal's own key = value syntax would give
// a pane: default foreground, background, cursor colour and palette entries. Nothing else of the
// file is applied; directives that point elsewhere are reported, never followed, and every line
// that cannot be used becomes a diagnostic. Pure: bytes in, value out.
struct TesseltThemePreview {
    static constexpr std::size_t maximumByteCount = 131072;
    static constexpr std::size_t maximumDiagnosticCount = 64;

    struct Diagnostic {
        enum class Reason {
            malformedAssignment,
            unsupportedDirective,
            externalReference,
            unsupportedColor,
            invalidPaletteIndex,
            sourceDefaultReset,
        };
        int line = 0;  // 1-based, blank and comment lines counted
        Reason reason = Reason::malformedAssignment;
        friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
    };

    enum class FailureCase { tooLarge, invalidUTF8 };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case kind) : CaseFailure(kind) {}
        Case kind() const { return failureCase(); }
        const char* what() const noexcept override {
            return kind() == Case::tooLarge ? "The theme file is too large."
                                            : "The theme file is not valid UTF-8 text.";
        }
    };

    std::optional<RGB> foreground;
    std::optional<RGB> background;
    std::optional<RGB> cursor;
    std::map<std::uint8_t, RGB> palette;
    std::vector<Diagnostic> diagnostics;
    std::int64_t omittedDiagnosticCount = 0;

    // Throws Failure for a file over the size limit or not valid UTF-8 (or holding NUL).
    explicit TesseltThemePreview(std::span<const std::uint8_t> data);

    static std::optional<RGB> parseColor(std::string_view text);
    static std::optional<std::uint8_t> parsePaletteIndex(std::string_view text);

    friend bool operator==(const TesseltThemePreview&, const TesseltThemePreview&) = default;

  private:
    void parseLine(std::string_view line, int lineNumber);
    void parsePalette(std::string_view value, int lineNumber);
    void record(int line, Diagnostic::Reason reason);
};

}  // namespace TermEngine
