// Core reports (progress, clipboard requests) decoded into what the engine emits and answers.
#include "TermEngine/events/CoreReports.h"

#include <string_view>

#include "TermText/text/Utf8Replacing.h"

namespace TermEngine::CoreReports {

// Turns the core's report structs into engine values and carries the engine's answer back. Strings
// from the core pass through this function, which reads a null pointer as empty whatever its
// length says. Deciding and answering are separate: clipboardDecision only picks a text and
// status, and the core hears of it once a caller hands the status to answerClipboard.
std::string text(const TesseltString& string) {
    return decodeUtf8Replacing(string.ptr, string.ptr == nullptr ? 0 : string.len);
}

ProgressState progressState(const TesseltProgressReport& report) {
    // The cast makes the byte 0xFF read as -1, which the set state reports as indeterminate, while
    // 40 stays 40 percent.
    const auto value = static_cast<std::int8_t>(report.progress);
    switch (report.state) {
        case TESSELT_PROGRESS_SET:
            return value < 0 ? ProgressState::of(ProgressState::Case::indeterminate)
                             : ProgressState::percentDone(value);
        case TESSELT_PROGRESS_ERROR:
            return ProgressState::of(ProgressState::Case::error);
        case TESSELT_PROGRESS_INDETERMINATE:
            return ProgressState::of(ProgressState::Case::indeterminate);
        case TESSELT_PROGRESS_PAUSE:
            return ProgressState::of(ProgressState::Case::paused);
        default:
            return ProgressState::of(ProgressState::Case::none);
    }
}

ClipboardDecision clipboardDecision(const TesseltClipboardWriteRequest& request) {
    // The decision starts as unsupported with no text, so both the early return and a loop without
    // a match refuse the request.
    ClipboardDecision decision;
    if (request.clipboard != TESSELT_CLIPBOARD_STANDARD || request.items == nullptr)
        return decision;
    // The first matching item wins: given image/png and then text/plain;charset=utf-8, the second
    // is taken. A matching item with empty data still counts as done, with an empty text.
    for (std::uint64_t i = 0; i < request.item_count; ++i) {
        const TesseltClipboardItem& item = request.items[i];
        // text/plain with or without parameters (text/plain;charset=utf-8).
        if (!text(item.mime_type).starts_with("text/plain")) continue;
        decision.text = text(item.data);
        decision.status = TESSELT_CLIPBOARD_WRITE_DONE;
        break;
    }
    return decision;
}

void answerClipboard(const TesseltClipboardWriteRequest& request,
                     TesseltClipboardWriteStatus status) {
    // A request without a completion cannot be answered; it is dropped.
    if (request.complete == nullptr) return;
    TesseltClipboardWriteReply reply{};
    reply.size = 16;
    reply.status = status;
    // The reply is a local variable, so it exists only while the completion runs.
    request.complete(&request, &reply);
}

}  // namespace TermEngine::CoreReports
