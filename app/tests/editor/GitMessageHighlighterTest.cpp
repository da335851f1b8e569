/*
 * Tests git message and rebase list colouring in two steps. First fullPass, which colours a whole
 * text at once, is held against spans worked out by hand; then it becomes the yardstick for
 * GitMessageSyntaxHighlighter, which recolours a live document block by block after each edit. A
 * separate table checks which syntax kind a file name gives.
 */
#include <gtest/gtest.h>

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "app/editor/EditorSyntaxKind.h"
#include "app/editor/GitMessageHighlighter.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using GitMessageHighlighter::Span;

namespace {

// What the incremental highlighter left on a document, as spans of the whole text.
std::vector<Span> appliedSpans(QTextDocument& document) {
    // Adding the block's position turns line offsets into whole-text offsets, the form fullPass
    // returns. Only location, length and foreground colour are compared.
    std::vector<Span> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (const auto& range : block.layout()->formats())
            spans.push_back(
                {block.position() + range.start, range.length, range.format.foreground().color()});
    return spans;
}

QString repeated(const QString& unit, int count) {
    return unit.repeated(count);
}

}  // namespace

TEST(GitMessageHighlighterTest, KindFromTheFileName) {
    // Git's own file names must match exactly, so lower-case commit_editmsg and a .backup suffix
    // both fall back to plain. Shell extensions ignore case, as run.SH and run.Bash show. Folders
    // in front of the name make no difference.
    const std::pair<const char*, SyntaxKind> rows[] = {
        {"/r/.git/COMMIT_EDITMSG", SyntaxKind::gitMessage},
        {"/r/.git/commit_editmsg", SyntaxKind::plain},
        {"MERGE_MSG", SyntaxKind::gitMessage},
        {"TAG_EDITMSG", SyntaxKind::gitMessage},
        {"SQUASH_MSG", SyntaxKind::gitMessage},
        {"EDIT_DESCRIPTION", SyntaxKind::gitMessage},
        {"/r/.git/rebase-merge/git-rebase-todo", SyntaxKind::gitRebase},
        {"git-rebase-todo.backup", SyntaxKind::plain},
        {"run.SH", SyntaxKind::shell},
        {"run.Bash", SyntaxKind::shell},
        {"x.fish", SyntaxKind::shell},
        {"start.command", SyntaxKind::shell},
        {"/home/me/.zshenv", SyntaxKind::shell},
        {".zprofile", SyntaxKind::shell},
        {".bashrc", SyntaxKind::shell},
        {"crontab.tmp", SyntaxKind::shell},
        {"notes.txt", SyntaxKind::plain},
    };
    for (const auto& [path, kind] : rows)
        EXPECT_EQ(syntaxKindOf(QString::fromUtf8(path)), kind) << path;
}

TEST(GitMessageHighlighterTest, SubjectBodyAndLimits) {
    using namespace GitMessageHighlighter;
    const QString subject50 = repeated("s", 50);
    // One emoji outside the basic plane takes two UTF-16 units. The limit counts units, so the
    // over-limit colour starts at unit 50, after 25 of them.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Row {
        const char* name;
        QString text;
        bool isRebase;
        std::vector<Span> expected;
    };
    // Each span is location, length, colour. In the body row the second long line starts at 2 + 73
    // = 75, so its 73rd unit is at 147. In the rebase row "  edit" is indented and gets no colour,
    // and the comment at 19 is 6 long because its \r belongs to the line end.
    const Row rows[] = {
        {"comments and blanks before the subject",
         "# c\n\n \t\nSubject\nbody\n",
         false,
         {{0, 3, commentColor()}, {8, 7, subjectColor()}}},
        {"subject of exactly 50", subject50 + "\n", false, {{0, 50, subjectColor()}}},
        {"subject of 51",
         subject50 + "x\n",
         false,
         {{0, 50, subjectColor()}, {50, 1, overLimitColor()}}},
        {"body of exactly 72 and 73",
         "s\n" + repeated("b", 72) + "\n" + repeated("b", 73),
         false,
         {{0, 1, subjectColor()}, {2 + 73 + 72, 1, overLimitColor()}}},
        {"a comment is never the subject",
         "#x\ns\n#y",
         false,
         {{0, 2, commentColor()}, {3, 1, subjectColor()}, {5, 2, commentColor()}}},
        {"50 emoji are 100 units",
         repeated(emoji, 50),
         false,
         {{0, 50, subjectColor()}, {50, 50, overLimitColor()}}},
        {"rebase list",
         "pick 1234 x\n  edit\n# note\r\nsquash\t1",
         true,
         {{0, 4, commandWordColor()}, {19, 6, commentColor()}, {27, 6, commandWordColor()}}},
        {"CRLF and CR end lines", "\r\n\rs\r\nb", false, {{3, 1, subjectColor()}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fullPass(row.text, row.isRebase), row.expected);
    }
}

TEST(GitMessageHighlighterTest, IncrementalColouringEqualsTheFullPass) {
    Testing::qtApp();
    // Between them these cover an ordinary message, one with no subject at all, a subject and a
    // body line both over their limits, and an empty document.
    const QString fixtures[] = {
        "Add the ruler\n\nThe ruler numbers every visible line of the editor, also the wrapped "
        "ones, and "
        "stays in step while scrolling.\n# Please enter the commit message for your changes.\n#\n# "
        "On branch main\n",
        "\n\n   \n# only comments\n# and blank lines\n",
        repeated("x", 120) + "\n" + repeated("y", 80) + "\n",
        "",
    };
    // Edits that move the subject: comment it out, blank it, type above it, join lines.
    const std::function<void(QTextCursor&)> edits[] = {
        [](QTextCursor& cursor) { cursor.insertText("#"); },
        [](QTextCursor& cursor) {
            // The selection stops before the line break, so the line stays as a blank one and the
            // subject has to move further down.
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        },
        [](QTextCursor& cursor) { cursor.insertText("New subject line\n"); },
        [](QTextCursor& cursor) {
            cursor.movePosition(QTextCursor::EndOfBlock);
            // Deleting at the end of a block removes the break itself, joining the next line on.
            // In an empty or last block without a successor nothing is left to join.
            cursor.deleteChar();
        },
        [](QTextCursor& cursor) { cursor.insertText(repeated("z", 60)); },
    };
    for (const auto& fixture : fixtures) {
        for (bool isRebase : {false, true}) {
            QTextDocument document;
            document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
            document.setPlainText(fixture);
            GitMessageSyntaxHighlighter highlighter(&document, isRebase);
            // The first colouring of a document runs from the event loop.
            QCoreApplication::processEvents();
            EXPECT_EQ(appliedSpans(document),
                      GitMessageHighlighter::fullPass(document.toRawText(), isRebase));
            // Edits build on one another, each with a fresh cursor at the start. In the first
            // fixture "#" turns the subject into a comment, the line is blanked, "New subject
            // line" goes above it and is joined to the blank, and 60 more units make 76, past the
            // limit of 50.
            for (const auto& edit : edits) {
                QTextCursor cursor(&document);
                edit(cursor);
                // The comparison follows the edit directly, without processing events, so the
                // recolouring must be finished when the edit returns.
                EXPECT_EQ(appliedSpans(document),
                          GitMessageHighlighter::fullPass(document.toRawText(), isRebase))
                    << document.toPlainText().toStdString();
            }
        }
    }
}
