/*
 * Turns a decoded window request into at most one outgoing call on the host. A resize goes
 * straight to the host's resize slot. The title report is built from the terminal's own title,
 * while the other reports first ask the host for its size and then encode it. Replies are put
 * together whole in a buffer before they are written, so a failure while building one sends
 * nothing.
 */
#include "stream/StreamWindowOperations.h"

#include "base/CoreLog.h"
#include "base/ReplyBuffer.h"
#include "reply/SizeReport.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Replies up to this size are built on the stack; longer titles take the terminal's allocator.
constexpr size_t windowReplyInline = 256;

void reportTitle(TerminalStreamHandler& handler) noexcept {
    if (!handler.titleReportAllowed || !handler.host.writePty.installed()) {
        return;
    }
    ReplyBuffer<windowReplyInline> out(&handler.terminal().allocator());
    out.append("\x1b]l");
    out.append(handler.terminal().title.view());
    out.append("\x1b\\");
    // The three appends are checked together here, before the host sees a single byte.
    if (out.status()) {
        handler.host.writePty(out.view());
    }
}

SizeReportKind encoderKind(CsiCommand::SizeReportKind kind) noexcept {
    switch (kind) {
        case CsiCommand::SizeReportKind::textAreaPixels: return SizeReportKind::textAreaPixels;
        case CsiCommand::SizeReportKind::cellPixels: return SizeReportKind::cellPixels;
        case CsiCommand::SizeReportKind::textAreaCells: return SizeReportKind::textAreaCells;
        // windowTitle is listed only to complete the switch: reportWindow hands that kind to
        // reportTitle before this function is called.
        case CsiCommand::SizeReportKind::screenCells:
        case CsiCommand::SizeReportKind::windowTitle: break;
    }
    return SizeReportKind::screenCells;
}

}  // namespace

void requestResize(TerminalStreamHandler& handler, uint16_t rows, uint16_t columns) noexcept {
    if (handler.host.resizeRequest) {
        handler.host.resizeRequest(ResizeRequestRecord{0, rows, columns});
    }
}

void reportWindow(TerminalStreamHandler& handler, CsiCommand::SizeReportKind kind) noexcept {
    if (kind == CsiCommand::SizeReportKind::windowTitle) {
        reportTitle(handler);
        return;
    }
    if (!handler.host.sizeQuery) {
        return;
    }
    const std::optional<SizeReport> size = handler.host.sizeQuery();
    if (!size) {
        return;
    }
    ReplyBuffer<windowReplyInline> out(&handler.terminal().allocator());
    if (Status encoded = encodeSizeReport(out, encoderKind(kind), *size); !encoded) {
        logMessage(LogLevel::warning, LogScope::streamTerminal, "error encoding size report err=",
                   encoded.error());
        return;
    }
    handler.host.writePty(out.view());
}

}  // namespace zaririrovi
