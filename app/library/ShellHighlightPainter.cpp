/*
 * Colours shell text in a plain text view by laying format ranges over its blocks. The highlighter
 * gives spans over the whole text, and apply cuts them at block borders and turns their positions
 * into block-relative ones. Font, palette and formats are compared before they are set, so
 * applying again to unchanged text changes nothing.
 */
#include "app/library/ShellHighlightPainter.h"

#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <vector>

namespace Ombry {
namespace {

using Kind = OmbryLibrary::ShellHighlighter::Kind;

QColor grey(double level) {
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

QFont monospaced(QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(ShellHighlightPainter::fontPointSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

QColor ShellHighlightPainter::baseColor() {
    return grey(0.92);
}

QColor ShellHighlightPainter::colorOf(Kind kind) {
    switch (kind) {
        case Kind::command:
            return rgb(0.55, 0.80, 0.98);
        case Kind::flag:
            return rgb(0.80, 0.72, 0.98);
        case Kind::string:
            return rgb(0.67, 0.86, 0.62);
        case Kind::variable:
            return rgb(0.98, 0.80, 0.52);
        case Kind::op:
            return rgb(0.95, 0.55, 0.62);
        case Kind::comment:
            return grey(0.50);
    }
    // Reached by a value outside the cases listed; it keeps the plain text colour.
    return baseColor();
}

void ShellHighlightPainter::apply(QPlainTextEdit& view) {
    QTextDocument* document = view.document();
    if (!document) return;
    if (view.font() != monospaced(QFont::Normal)) view.setFont(monospaced(QFont::Normal));
    QPalette palette = view.palette();
    if (palette.color(QPalette::Text) != baseColor()) {
        palette.setColor(QPalette::Text, baseColor());
        view.setPalette(palette);
    }

    const QString text = document->toPlainText();
    // Span positions count UTF-16 units, as block positions do, and toPlainText puts one line feed
    // for each block separator, so the two can be compared directly.
    const auto spans = OmbryLibrary::ShellHighlighter::spans(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    // Moves forward only, which relies on the spans coming in ascending order. A span that runs on
    // into the next block is not passed over, so that block meets it again.
    auto span = spans.begin();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        const qsizetype end = start + block.length();  // the separator included
        QList<QTextLayout::FormatRange> formats;
        while (span != spans.end() && span->location + span->length <= start) ++span;
        for (auto it = span; it != spans.end() && it->location < end; ++it) {
            // The last block's length counts a separator that the text does not have: "ls" has
            // size 2, but its block ends at 3.
            if (it->location + it->length > text.size()) break;
            // Cuts the span to this block. A span at 2 of length 5 over blocks 2 to 5 and 5 to 9
            // gives start 0, length 3 in the first and start 0, length 2 in the second.
            const qsizetype from = std::max<qsizetype>(it->location, start);
            const qsizetype to = std::min<qsizetype>(it->location + it->length, end);
            QTextLayout::FormatRange range;
            range.start = int(from - start);
            range.length = int(to - from);
            range.format.setForeground(colorOf(it->kind));
            if (it->kind == Kind::command) range.format.setFontWeight(QFont::DemiBold);
            formats.append(range);
        }
        // setFormats does not tell the document to lay out and repaint the block, so it is marked
        // dirty, and only when its formats differ.
        if (auto* layout = block.layout(); layout && layout->formats() != formats) {
            layout->setFormats(formats);
            document->markContentsDirty(int(start), block.length());
        }
    }
}

}  // namespace Ombry
