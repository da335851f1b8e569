// The editor's block-by-block shell colouring against the command editor's lexer run over the
// whole text, after edits that open and close things spanning lines.
#include <gtest/gtest.h>

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>

#include "OmbryLibrary/library/ShellHighlighter.h"
#include "app/editor/ShellSyntaxHighlighter.h"
#include "app/library/ShellHighlightPainter.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using OmbryLibrary::ShellHighlighter;

namespace {

struct Coloured {
    qsizetype location = 0;
    qsizetype length = 0;
    QColor color;
    bool bold = false;
    friend bool operator==(const Coloured&, const Coloured&) = default;
};

void PrintTo(const Coloured& span, std::ostream* out) {
    *out << "{" << span.location << "," << span.length << "," << span.color.name().toStdString()
         << (span.bold ? ",bold}" : "}");
}

// What the highlighter left on the document, in whole-text locations.
std::vector<Coloured> applied(QTextDocument& document) {
    std::vector<Coloured> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (const auto& range : block.layout()->formats())
            spans.push_back({block.position() + range.start, range.length,
                             range.format.foreground().color(),
                             range.format.fontWeight() == QFont::DemiBold});
    return spans;
}

// The lexer over the whole text, cut at line breaks, in the painter's colours.
std::vector<Coloured> wholeText(const QString& text) {
    std::vector<Coloured> spans;
    const auto units = std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           std::size_t(text.size()));
    for (const auto& span : ShellHighlighter::spans(units)) {
        qsizetype from = span.location;
        const qsizetype end = span.location + span.length;
        while (from < end) {
            qsizetype lineEnd = text.indexOf(QChar(u'\n'), from);
            lineEnd = std::min(end, lineEnd < 0 ? text.size() : lineEnd);
            if (lineEnd > from)
                spans.push_back({from, lineEnd - from, ShellHighlightPainter::colorOf(span.kind),
                                 span.kind == ShellHighlighter::Kind::command});
            from = lineEnd + 1;
        }
    }
    return spans;
}

}  // namespace

TEST(ShellSyntaxHighlighterTest, EditsRecolourLikeAWholeTextPass) {
    Testing::qtApp();
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(
        "#!/bin/sh\nset -eu\nfor f in *.txt; do\n    echo \"$f\" >> \"${LOG}\"\ndone\n"
        "sudo \\\n  make -j4 install\ncat <<EOF | wc -l\nbody\nEOF\n");
    ShellSyntaxHighlighter highlighter(&document);
    QCoreApplication::processEvents();
    EXPECT_EQ(applied(document), wholeText(document.toPlainText()));
    EXPECT_FALSE(applied(document).empty());

    // Each edit changes what the following lines are: an opened quote turns them into a string
    // until it closes, an opened "${" into a variable, a trailing backslash continues a word.
    const std::function<void(QTextCursor&)> edits[] = {
        [](QTextCursor& cursor) { cursor.insertText("echo 'open\n"); },
        [](QTextCursor& cursor) {
            cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 4);
            cursor.insertText("'");
        },
        [](QTextCursor& cursor) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText("echo ${UNCLOSED\nls -l\n");
        },
        [](QTextCursor& cursor) {
            cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 2);
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.insertText(" --fla\\");
        },
        [](QTextCursor& cursor) {
            cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 3);
            cursor.removeSelectedText();
        },
        [](QTextCursor& cursor) {
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        },
    };
    for (const auto& edit : edits) {
        QTextCursor cursor(&document);
        edit(cursor);
        EXPECT_EQ(applied(document), wholeText(document.toPlainText()))
            << document.toPlainText().toStdString();
    }
}
