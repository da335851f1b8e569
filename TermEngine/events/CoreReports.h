#pragma once

#include <optional>
#include <string>

#include "TermEngine/tracking/CommandOutcome.h"
#include "zaririrovi.h"

namespace TermEngine::CoreReports {

// The progress state of a core progress report. The core's percentage byte is read as the
// signed 8-bit value it stands for: negative (the "no value" byte) means no percentage.
ProgressState progressState(const TesseltProgressReport& report);

// What the engine does with one clipboard write request: the text to report (a standard
// clipboard request with a text/plain entry), and the status to answer.
struct ClipboardDecision {
    std::optional<std::string> text;
    TesseltClipboardWriteStatus status = TESSELT_CLIPBOARD_WRITE_UNSUPPORTED;
};
ClipboardDecision clipboardDecision(const TesseltClipboardWriteRequest& request);

// Calls the request's completion (when it has one) with the status.
void answerClipboard(const TesseltClipboardWriteRequest& request,
                     TesseltClipboardWriteStatus status);

std::string text(const TesseltString& string);

}  // namespace TermEngine::CoreReports
