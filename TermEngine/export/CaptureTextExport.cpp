// The text export of a capture: one capture into a collector, kept only when the screenshot
// revision is present and the same before and after it.
#include "TermEngine/export/CaptureTextExport.h"

#include "TermEngine/export/ScreenshotTextCollector.h"

namespace TermEngine {

std::optional<CaptureTextExport> CaptureTextExport::make(SessionCaptures& captures,
                                                         ScreenshotMode& screenshot) {
    const std::optional<std::uint64_t> before = screenshot.screenshotRevision();
    if (!before) return std::nullopt;
    ScreenshotTextCollector collector;
    const std::optional<SessionCaptures::CaptureResult> capture =
        captures.captureFrame(collector, kRowLimit);
    if (!capture || screenshot.screenshotRevision() != before) return std::nullopt;
    return CaptureTextExport{collector.plainText(), collector.markdown(), collector.html(),
                             *capture};
}

}  // namespace TermEngine
