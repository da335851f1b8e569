#pragma once

#include <optional>
#include <string>

#include "TermEngine/capture/SessionCaptures.h"
#include "TermEngine/screenshot/ScreenshotMode.h"

namespace TermEngine {

// A capture of a pane in screenshot mode as plain text, Markdown and HTML, for the screenshot
// bar's copy actions.
struct CaptureTextExport {
    // Rows a text export keeps at most.
    static constexpr std::int64_t kRowLimit = 100'000;

    std::string plainText;
    std::string markdown;
    std::string html;
    SessionCaptures::CaptureResult capture;

    // Absent when nothing can be captured, or when screenshot mode is off, awaits a review or
    // changed while the capture ran. Run where the pane's frames are walked.
    static std::optional<CaptureTextExport> make(SessionCaptures& captures,
                                                 ScreenshotMode& screenshot);
};

}  // namespace TermEngine
