/*
 * Colours shell text one block at a time, decoding the lexer state the block before left, turning
 * the line's spans into formats and storing the resulting state for the next block.
 */
#include "app/editor/ShellSyntaxHighlighter.h"

#include <QTextCharFormat>

#include "OmbryLibrary/library/ShellHighlighter.h"
#include "app/library/ShellHighlightPainter.h"

namespace Ombry {

using OmbryLibrary::ShellHighlighter;

ShellSyntaxHighlighter::ShellSyntaxHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {}

void ShellSyntaxHighlighter::highlightBlock(const QString& text) {
    // For the first block this decodes -1, Qt's value for no earlier state.
    auto state = ShellHighlighter::LineState::decoded(previousBlockState());
    const auto spans = ShellHighlighter::lineSpans(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()), state);
    for (const auto& span : spans) {
        QTextCharFormat format;
        format.setForeground(ShellHighlightPainter::colorOf(span.kind));
        if (span.kind == ShellHighlighter::Kind::command) format.setFontWeight(QFont::DemiBold);
        setFormat(int(span.location), int(span.length), format);
    }
    setCurrentBlockState(state.encoded());
}

}  // namespace Ombry
