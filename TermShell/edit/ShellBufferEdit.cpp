/*
 * Validates a replacement buffer and its cursor during construction, text before cursor, so an
 * edit that exists has passed both checks.
 */
#include "TermShell/edit/ShellBufferEdit.h"

#include "TermShell/text/ShellText.h"

namespace TermShell {

ShellBufferEdit::ShellBufferEdit(ShellBufferSnapshot expected, std::string editableBuffer,
                                 std::optional<std::int64_t> cursorUTF8Offset)
    : expected_(std::move(expected)), editableBuffer_(std::move(editableBuffer)) {
    // Measured on the member, because the parameter has been moved from.
    const auto length = static_cast<std::int64_t>(editableBuffer_.size());
    const std::int64_t cursor = cursorUTF8Offset.value_or(length);
    const auto limit = static_cast<std::int64_t>(ShellBufferSnapshot::maximumUTF8Count);
    // Continuation and new buffer share one limit: 65000 continuation bytes leave 536 for the
    // buffer.
    if (expected_.continuationUTF8Count > limit - length ||
        !ShellText::isValidUTF8(editableBuffer_) ||
        ShellText::holdsForbiddenControl(editableBuffer_)) {
        throw Invalid(Invalid::Case::text);
    }
    // Counts from the start of the editable buffer, without the continuation.
    if (cursor < 0 || cursor > length ||
        !ShellText::isCharacterBoundary(editableBuffer_, static_cast<std::size_t>(cursor))) {
        throw Invalid(Invalid::Case::cursor);
    }
    cursorUTF8Offset_ = cursor;
}

}  // namespace TermShell
