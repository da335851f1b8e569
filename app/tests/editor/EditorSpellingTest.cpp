// Spell checking of commit messages with the installed English dictionary: which words of a line
// are looked up, which lines git keeps, the underline the highlighter leaves in the text layout
// (over the git colours, kept in step with edits), the editor's context menu corrections, and
// spelling that is off when no dictionary is installed.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

#include "app/editor/EditorSpelling.h"
#include "app/editor/EditorTextView.h"
#include "app/editor/GitMessageHighlighter.h"
#include "app/editor/SpellCheckedWords.h"
#include "app/tests/support/QtApp.h"
#include "platform/spelling/SpellChecker.h"

using namespace Ombry;
using OmbrySpelling::SpellChecker;

namespace {

// The caller owns the checker, while highlighters and views get a raw pointer to it. The tests
// therefore declare it before them, so that it is destroyed after them.
std::unique_ptr<SpellChecker> english() {
    return SpellChecker::forLocale("en_US", SpellChecker::systemFolder);
}

std::vector<QString> wordsOf(const QString& line,
                             const std::vector<SpellCheckedWords::Word>& words) {
    std::vector<QString> texts;
    for (const auto& word : words) texts.push_back(line.mid(word.location, word.length));
    return texts;
}

// The underlined words of the document, one string per run of underlined characters.
std::vector<QString> underlined(const QTextDocument& document) {
    std::vector<QString> words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The highlighter's formats live in the block's layout, not in the document's own
        // character formats. block.length() counts the paragraph separator too, so even an empty
        // line has one slot, and that unmarked last slot closes a run reaching the end of the
        // text.
        std::vector<bool> marked(std::size_t(block.length()), false);
        for (const auto& range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                for (int unit = range.start; unit < range.start + range.length; ++unit)
                    marked[std::size_t(unit)] = true;
        QString run;
        for (int unit = 0; unit < block.length(); ++unit) {
            if (marked[std::size_t(unit)]) {
                run += block.text()[unit];
            } else if (!run.isEmpty()) {
                words.push_back(run);
                run.clear();
            }
        }
        if (!run.isEmpty()) words.push_back(run);
    }
    return words;
}

// The format of one character of the document.
QTextCharFormat formatAt(const QTextDocument& document, int position) {
    // Ranges are relative to their block, so the block's position is subtracted from the document
    // position. If ranges overlap the last one wins, and a character outside all of them gets a
    // default format without underline.
    const QTextBlock block = document.findBlock(position);
    QTextCharFormat found;
    for (const auto& range : block.layout()->formats())
        if (position - block.position() >= range.start &&
            position - block.position() < range.start + range.length)
            found = range.format;
    return found;
}

// Separators become "-", so a test can find where the corrections end.
std::vector<QString> titlesOf(QMenu& menu) {
    std::vector<QString> titles;
    for (QAction* action : menu.actions())
        titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

}  // namespace

TEST(EditorSpellingTest, OnlyProseWordsAreLookedUp) {
    using Words = std::vector<QString>;
    // The rows pin down what is skipped: words with digits, web and mail addresses, paths and file
    // names, all capitals, camelCase and snake_case. Hyphens split a word, and an apostrophe,
    // straight or curly, stays only inside one, so 'quote' loses its marks but don’t keeps its
    // own. A lone "I" still counts as a word despite being all capitals.
    const std::pair<QString, Words> rows[] = {
        {"Fix the parser's handling of tabs.",
         {"Fix", "the", "parser's", "handling", "of", "tabs"}},
        {"well-known (see below), “quoted”", {"well", "known", "see", "below", "quoted"}},
        {"utf8 and x86 and 2nd", {"and", "and"}},
        {"Read https://example.com/a?b or www.example.org now", {"Read", "or", "now"}},
        {"Edit app/editor/EditorTextView.cpp and ~/notes and /usr/share", {"Edit", "and", "and"}},
        {"Update README.md for the HTTP API", {"Update", "for", "the"}},
        {"Signed-off-by: Ann Smith <ann@example.invalid>", {"Signed", "off", "by", "Ann", "Smith"}},
        {"Call isCorrect and spell_check, not Hunspell", {"Call", "and", "not", "Hunspell"}},
        {"I wrote a fix", {"I", "wrote", "a", "fix"}},
        {"don’t 'quote' it", {"don’t", "quote", "it"}},
        {"", {}},
    };
    for (const auto& [line, expected] : rows)
        EXPECT_EQ(wordsOf(line, SpellCheckedWords::of(line)), expected) << line.toStdString();
    // Offsets: "Teh" 0-2, "parser" 4-9, "recieves" 11-18, "utf8" 20-23. TEHS is wrong too but is
    // not reported, because words in capitals are not looked up.
    const QString line = QStringLiteral("Teh parser recieves utf8 and TEHS");
    auto checker = english();
    EXPECT_EQ(wordsOf(line, SpellCheckedWords::misspelt(line, *checker)),
              (Words{"Teh", "recieves"}));
    // The word that holds an offset, from its first unit to just past its last.
    EXPECT_EQ(SpellCheckedWords::at(line, 0), (SpellCheckedWords::Word{0, 3}));
    // Offset 3 is the space after "Teh" and still belongs to that word, as a caret at its end
    // would. Offset 6 lies in "parser", which starts at 4 and is 6 units long.
    EXPECT_EQ(SpellCheckedWords::at(line, 3), (SpellCheckedWords::Word{0, 3}));
    EXPECT_EQ(SpellCheckedWords::at(line, 6), (SpellCheckedWords::Word{4, 6}));
    EXPECT_EQ(SpellCheckedWords::at(line, 22), std::nullopt);  // inside "utf8"
}

TEST(EditorSpellingTest, TheHighlighterUnderlinesTheMisspeltWordsOfTheLinesGitKeeps) {
    Testing::qtApp();
    auto checker = english();
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    // Every line git drops holds a misspelling as bait: "Plese" and "mesage" in the comment,
    // "fiel" and "wrod" below the cut line. The body adds a web address and HTTPZ, which must be
    // ignored even in a line that is kept.
    document.setPlainText(
        "Fix teh subject\n"
        "\n"
        "The body recieves a lnk to https://exmple.com and HTTPZ.\n"
        "# Plese enter the commit mesage for your changes.\n"
        "# ------------------------ >8 ------------------------\n"
        "diff --git a/fiel b/fiel\n"
        "+wrod\n");
    GitMessageSyntaxHighlighter highlighter(&document, false, checker.get());
    // Attaching a highlighter to a document that already has text only queues the first pass; this
    // runs it.
    QCoreApplication::processEvents();
    EXPECT_EQ(underlined(document), (std::vector<QString>{"teh", "recieves", "lnk"}));
    // The underline is red and wavy, over the subject's own colour.
    const QTextCharFormat teh = formatAt(document, 4);
    EXPECT_EQ(teh.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
    EXPECT_EQ(teh.underlineColor().red(), 242);
    EXPECT_LT(teh.underlineColor().green(), 100);
    // Setting a format in a QSyntaxHighlighter replaces the earlier one for those characters, so
    // the underline has to carry the subject's foreground along or the colour would be lost.
    EXPECT_EQ(teh.foreground().color(), GitMessageHighlighter::subjectColor());
    EXPECT_EQ(formatAt(document, 0).underlineStyle(), QTextCharFormat::NoUnderline);

    // Edits keep the underlines in step: a fixed word loses its underline, a cut line typed
    // above the body ends the message there, and removing it brings the underlines back.
    QTextCursor cursor(&document);
    // Units 4 to 6 are "teh" after "Fix ". Once the first pass is done, edits are recoloured
    // within the edit itself, so no events are processed from here on.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    cursor.insertText("the");
    EXPECT_EQ(underlined(document), (std::vector<QString>{"recieves", "lnk"}));
    QTextCursor body(document.findBlockByNumber(2));
    // The new line takes over block 2 and pushes the body to block 3. The body's text is
    // untouched, so its underlines vanish only if the change carries on to the blocks below the
    // edit.
    body.insertText(GitMessageSyntaxHighlighter::cutLine.toString() + "\n");
    EXPECT_TRUE(underlined(document).empty());
    QTextCursor cut(document.findBlockByNumber(2));
    // Selecting up to the next block takes the line break as well, so the body becomes block 2
    // again with no blank line left behind.
    cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    EXPECT_EQ(underlined(document), (std::vector<QString>{"recieves", "lnk"}));
    // The diff below the cut line is still not looked at.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("+anothr\n");
    EXPECT_EQ(underlined(document), (std::vector<QString>{"recieves", "lnk"}));
}

TEST(EditorSpellingTest, OnlyACommitMessageViewIsSpellChecked) {
    Testing::qtApp();
    auto checker = english();
    const QString text = QStringLiteral("Teh mesage\n");
    const std::pair<SyntaxKind, std::vector<QString>> rows[] = {
        {SyntaxKind::gitMessage, {"Teh", "mesage"}},
        {SyntaxKind::gitRebase, {}},
        {SyntaxKind::shell, {}},
        {SyntaxKind::plain, {}},
    };
    // Every kind gets the same working checker, so a difference between rows can come only from
    // the kind.
    for (const auto& [kind, expected] : rows) {
        EditorTextView view(kind, checker.get());
        view.setPlainText(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.isSpellChecking(), kind == SyntaxKind::gitMessage);
        EXPECT_EQ(underlined(*view.document()), expected) << static_cast<int>(kind);
    }
    // The other half of the condition: the right kind without a checker is not spell checked
    // either.
    EditorTextView unchecked(SyntaxKind::gitMessage, nullptr);
    unchecked.setPlainText(text);
    QCoreApplication::processEvents();
    EXPECT_FALSE(unchecked.isSpellChecking());
    EXPECT_TRUE(underlined(*unchecked.document()).empty());
}

TEST(EditorSpellingTest, TheContextMenuOffersCorrectionsThatReplaceTheWordUndoably) {
    Testing::qtApp();
    auto checker = english();
    EditorTextView view(SyntaxKind::gitMessage, checker.get());
    view.setPlainText("Fix the mesage parser\n\n# a comment with mesage\n");
    QCoreApplication::processEvents();
    // The number of standard items is Qt's business, so it is measured instead of written down.
    // The caller owns the returned menu, hence the unique_ptr.
    const int standardItems = [&] {
        std::unique_ptr<QMenu> plain(view.createStandardContextMenu());
        return int(plain->actions().size());
    }();

    // On a correct word, or on a misspelt word in a comment line: only the usual items.
    for (int position : {1, 25 + 16}) {
        // Position 1 is in "Fix". The comment line starts at 23, after 22 units of subject line
        // and 1 of blank line, so 41 is its offset 18, inside "mesage" at 17-22.
        std::unique_ptr<QMenu> menu(view.contextMenuFor(position, {}));
        EXPECT_EQ(menu->actions().size(), standardItems) << position;
    }

    // On "mesage": its corrections, at most five, then a separator and the usual items.
    std::unique_ptr<QMenu> menu(view.contextMenuFor(10, {}));
    const auto titles = titlesOf(*menu);
    // The first separator ends the corrections because they sit at the top; the standard items
    // below may hold separators of their own.
    const auto separator = std::find(titles.begin(), titles.end(), QStringLiteral("-"));
    ASSERT_NE(separator, titles.end());
    const std::vector<QString> corrections(titles.begin(), separator);
    EXPECT_FALSE(corrections.empty());
    EXPECT_LE(corrections.size(), std::size_t(EditorTextView::maximumSuggestions));
    EXPECT_NE(std::find(corrections.begin(), corrections.end(), "message"), corrections.end());
    EXPECT_EQ(menu->actions().size(), int(corrections.size()) + 1 + standardItems);

    QAction* message = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "message") message = action;
    ASSERT_NE(message, nullptr);
    // Triggering the action runs the replacement without showing the menu.
    message->trigger();
    EXPECT_EQ(view.toPlainText(), "Fix the message parser\n\n# a comment with mesage\n");
    EXPECT_TRUE(underlined(*view.document()).empty());
    // A single undo has to restore the whole word, so the replacement must be one undo step, and
    // the underline must return with the old text.
    view.undo();
    EXPECT_EQ(view.toPlainText(), "Fix the mesage parser\n\n# a comment with mesage\n");
    EXPECT_EQ(underlined(*view.document()), (std::vector<QString>{"mesage"}));

    // A misspelt word Hunspell has nothing for says so.
    view.setPlainText("Fix xqzkwvjhq\n");
    QCoreApplication::processEvents();
    // Position 6 is inside the made-up word, which starts at 4. A disabled entry takes the place
    // where corrections would stand, so there is nothing to trigger.
    std::unique_ptr<QMenu> none(view.contextMenuFor(6, {}));
    ASSERT_FALSE(none->actions().isEmpty());
    EXPECT_EQ(none->actions().first()->text(), "No Guesses Found");
    EXPECT_FALSE(none->actions().first()->isEnabled());
}

TEST(EditorSpellingTest, WithoutADictionarySpellCheckingIsOffAndSaidOnce) {
    Testing::qtApp();
    QTemporaryDir empty;
    std::vector<std::string> said;
    // The folder has no dictionaries, so every name tried fails. The callback collects what would
    // be told to the user.
    EditorSpelling spelling("de_DE.UTF-8", empty.path().toStdString(),
                            [&said](const std::string& why) { said.push_back(why); });
    EXPECT_EQ(spelling.checker(), nullptr);
    // The second call shows that the failure is remembered: it returns null again without a second
    // message.
    EXPECT_EQ(spelling.checker(), nullptr);
    ASSERT_EQ(said.size(), 1u);
    // The names appear in the order of trial: the locale without its encoding suffix, the language
    // alone, then en_US as the last resort.
    EXPECT_EQ(said[0],
              "No spelling dictionary (de_DE, de, en_US) in " + empty.path().toStdString() + ".");
    // The editor works as without spell checking.
    EditorTextView view(SyntaxKind::gitMessage, spelling.checker());
    view.setPlainText("Teh mesage\n");
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isSpellChecking());
    EXPECT_TRUE(underlined(*view.document()).empty());
    std::unique_ptr<QMenu> menu(view.contextMenuFor(1, {}));
    EXPECT_FALSE(menu->actions().isEmpty());

    // With the dictionaries installed, the checker is loaded once and kept.
    EditorSpelling installed("xx_YY.UTF-8", SpellChecker::systemFolder);
    // No dictionary matches xx_YY or xx, so the en_US fallback is what loads. Comparing pointers
    // on the next call proves it is the same object and not a reload.
    SpellChecker* first = installed.checker();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dictionaryName(), "en_US");
    EXPECT_EQ(installed.checker(), first);
}
