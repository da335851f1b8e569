// Tesselt theme colours through the engine's theme preview.
#include "TermSession/session/TesseltThemeColors.h"

#include "TermEngine/theme/TesseltThemePreview.h"

namespace TermSession {

// Input the preview parser refuses ends as an empty optional; an exception of another type still
// reaches the caller.
std::optional<TesseltThemeColors> TesseltThemeColors::read(std::span<const std::uint8_t> bytes) {
    try {
        const TermEngine::TesseltThemePreview preview(bytes);
        // Listed and omitted diagnostics add up: 3 listed and 2 omitted give 5 skipped.
        return TesseltThemeColors{
            {preview.foreground, preview.background, preview.cursor, preview.palette},
            static_cast<std::int64_t>(preview.diagnostics.size()) + preview.omittedDiagnosticCount};
    } catch (const TermEngine::TesseltThemePreview::Failure&) {
        return std::nullopt;
    }
}

}  // namespace TermSession
