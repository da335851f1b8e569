/*
 * Answers status queries straight to the reply sink: fixed strings where the answer has no
 * variable part, a small stack buffer for the cursor position.
 */
#include "reply/DeviceStatusReport.h"

#include "base/ReplyBuffer.h"

namespace zaririrovi {

void writeOperatingStatus(const ReplySink& reply) noexcept {
    reply("\x1b[0n");
}

void writeCursorPosition(const ReplySink& reply, const CursorPositionInput& cursor,
                         bool decForm) noexcept {
    if (!reply.installed()) return;
    uint64_t row = cursor.y;
    uint64_t column = cursor.x;
    if (cursor.originMode) {
        // Compared before subtracting because the values are unsigned: with top margin 5, a cursor
        // at y 2 would wrap to a huge row, and is reported as row 1.
        row = cursor.y > cursor.topMargin ? cursor.y - cursor.topMargin : 0;
        column = cursor.x > cursor.leftMargin ? cursor.x - cursor.leftMargin : 0;
    }
    ReplyBuffer<cursorReportBufferSize> out;
    out.append(decForm ? "\x1b[?" : "\x1b[");
    out.appendDecimal(row + 1);
    out.append(';');
    out.appendDecimal(column + 1);
    out.append(decForm ? ";1R" : "R");
    if (out.status().ok()) reply(out.view());
}

void writeColorSchemeReport(const ReplySink& reply, std::optional<uint32_t> hostAnswer) noexcept {
    if (!hostAnswer) return;
    // A host value other than 0 or 1 gets no reply either.
    if (*hostAnswer == 1) {
        reply("\x1b[?997;1n");
    } else if (*hostAnswer == 0) {
        reply("\x1b[?997;2n");
    }
}

void writeStatus999(const ReplySink& reply, bool colorSchemeFlag) noexcept {
    reply(colorSchemeFlag ? "\x1b[?999;1n" : "\x1b[?999;2n");
}

}  // namespace zaririrovi
