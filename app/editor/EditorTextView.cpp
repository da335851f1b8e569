/*
 * Shows a file in a fixed-width editor with a line number ruler and colouring chosen by its syntax
 * kind. The highlighter marks misspelt words in the block layouts as it colours them, and the
 * context menu reads those marks back to decide whether to offer corrections. Only Git messages
 * carry a spell checker. The view borrows it, so the checker must outlive the view.
 */
#include "app/editor/EditorTextView.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>

#include "app/editor/EditorColors.h"
#include "app/editor/GitMessageHighlighter.h"
#include "app/editor/LineNumberRuler.h"
#include "app/editor/ShellSyntaxHighlighter.h"
#include "app/editor/SpellCheckedWords.h"
#include "platform/spelling/SpellChecker.h"

namespace Ombry {

namespace {

// The flag tells the shared Git highlighter whether it has a rebase list, which gets no spell
// checker. Null means plain text.
std::unique_ptr<QSyntaxHighlighter> highlighterFor(SyntaxKind kind, QTextDocument* document,
                                                   OmbrySpelling::SpellChecker* spelling) {
    switch (kind) {
        case SyntaxKind::gitMessage:
            return std::make_unique<GitMessageSyntaxHighlighter>(document, false, spelling);
        case SyntaxKind::gitRebase:
            return std::make_unique<GitMessageSyntaxHighlighter>(document, true);
        case SyntaxKind::shell:
            return std::make_unique<ShellSyntaxHighlighter>(document);
        case SyntaxKind::plain:
            return nullptr;
    }
    return nullptr;
}

// Whether the highlighter underlined the character at the block offset as misspelt.
bool isMarkedMisspelt(const QTextBlock& block, int offset) {
    // A syntax highlighter keeps its formats in the block's layout, not in the document's text
    // formats, so they are looked up there. A range with start 4 and length 3 covers offsets 4 to
    // 6.
    for (const auto& range : block.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length &&
            range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            return true;
    return false;
}

}  // namespace

EditorTextView::EditorTextView(SyntaxKind kind, OmbrySpelling::SpellChecker* spelling,
                               QWidget* parent)
    : QPlainTextEdit(parent),
      kind_(kind),
      spelling_(kind == SyntaxKind::gitMessage ? spelling : nullptr),
      ruler_(new LineNumberRuler(this)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(EditorColors::textPointSize);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, EditorColors::background());
    colours.setColor(QPalette::Text, GitMessageHighlighter::baseColor());
    setPalette(colours);
    // Keeps a strip free on the left for the ruler; without it the ruler would cover the start of
    // each line.
    setViewportMargins(LineNumberRuler::thickness, 0, 0, 0);
    highlighter_ = highlighterFor(kind, document(), spelling_);
}

EditorTextView::~EditorTextView() {
    // Taking the highlighter off the document re-lays its text, which would tell the window
    // (already being destroyed, with this view among its children) that the text changed.
    const QSignalBlocker quiet(this);
    // Done here by hand because members are destroyed only after this body, when the blocker would
    // no longer be in force.
    highlighter_.reset();
}

void EditorTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The ruler is a child outside the layout, so it has to follow each change of size itself.
    ruler_->setGeometry(area.left(), area.top(), LineNumberRuler::thickness, area.height());
}

void EditorTextView::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu is for the caret; from the mouse, for the place under it.
    const int position = event->reason() == QContextMenuEvent::Keyboard
                             ? textCursor().position()
                             : cursorForPosition(event->pos()).position();
    std::unique_ptr<QMenu> menu(contextMenuFor(position, event->pos()));
    menu->exec(event->globalPos());
}

// The caller owns the menu. The position counts characters from the start of the document, not of
// the line.
QMenu* EditorTextView::contextMenuFor(int position, QPoint viewportPoint) {
    QMenu* menu = createStandardContextMenu(viewportPoint);
    if (spelling_) addCorrections(*menu, position);
    return menu;
}

// Must be called with a spell checker present, which contextMenuFor checks.
void EditorTextView::addCorrections(QMenu& menu, int position) {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid()) return;
    const QString text = block.text();
    const auto word = SpellCheckedWords::at(text, position - block.position());
    // The word's first character is tested, so a click anywhere in an underlined word works and a
    // word without an underline gets no corrections.
    if (!word || !isMarkedMisspelt(block, static_cast<int>(word->location))) return;
    // Back from block to document position: in a block that starts at 100, a word at offset 4
    // starts at 104.
    const int start = block.position() + static_cast<int>(word->location);
    const int length = static_cast<int>(word->length);
    auto suggestions = spelling_->suggestions(text.mid(word->location, length).toStdString());
    if (suggestions.size() > std::size_t(maximumSuggestions))
        suggestions.resize(maximumSuggestions);
    // Taken before anything is added: inserting each suggestion ahead of this same action keeps
    // them in order at the top. With no action to go before, they are appended.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    for (const auto& suggestion : suggestions) {
        auto* correction = new QAction(QString::fromStdString(suggestion), &menu);
        correction->setObjectName(QStringLiteral("spellingCorrection"));
        // Place and length are fixed when the menu is built, so the text must not change before
        // the action runs.
        connect(correction, &QAction::triggered, this, [this, start, length, suggestion] {
            QTextCursor replacing(document());
            replacing.setPosition(start);
            replacing.setPosition(start + length, QTextCursor::KeepAnchor);
            // Selected text is replaced by the insertion, and the edit block makes it one undo
            // step.
            replacing.beginEditBlock();
            replacing.insertText(QString::fromStdString(suggestion));
            replacing.endEditBlock();
        });
        menu.insertAction(first, correction);
    }
    if (suggestions.empty()) {
        auto* none = new QAction(QStringLiteral("No Guesses Found"), &menu);
        none->setEnabled(false);
        menu.insertAction(first, none);
    }
    if (first) menu.insertSeparator(first);
}

}  // namespace Ombry
