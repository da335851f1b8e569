// The editor window's text view: a plain-text view with the line-number ruler at its left edge,
// the editor's colours and monospaced font, and the colouring of its syntax kind. A commit
// message (and only that kind) is spell checked as it is typed: misspelt words are underlined,
// and the context menu of an underlined word offers the checker's corrections above the usual
// items; choosing one replaces the word in one undoable step.
#pragma once

#include <QPlainTextEdit>
#include <QRectF>
#include <QSyntaxHighlighter>
#include <memory>

#include "app/editor/EditorSyntaxKind.h"

class QMenu;

namespace OmbrySpelling {
class SpellChecker;
}

namespace Ombry {

class LineNumberRuler;

class EditorTextView final : public QPlainTextEdit {
  public:
    // The most corrections the context menu offers.
    static constexpr int maximumSuggestions = 5;

    // The spell checker (may be null: no spell checking) is used for commit messages alone and
    // outlives the view.
    EditorTextView(SyntaxKind kind, OmbrySpelling::SpellChecker* spelling,
                   QWidget* parent = nullptr);
    ~EditorTextView() override;

    SyntaxKind kind() const { return kind_; }
    bool isSpellChecking() const { return spelling_ != nullptr; }
    // The context menu for a place in the text (document offset): the corrections of the
    // misspelt word there, if any, then the usual items. The caller owns the menu.
    QMenu* contextMenuFor(int position, QPoint viewportPoint);
    LineNumberRuler* ruler() const { return ruler_; }

    // What the ruler numbers: the first block shown, where a block lies in viewport coordinates,
    // and the top of the viewport in the ruler's coordinates.
    QTextBlock firstShownBlock() const { return firstVisibleBlock(); }
    QRectF blockGeometry(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void addCorrections(QMenu& menu, int position);

    SyntaxKind kind_;
    OmbrySpelling::SpellChecker* spelling_;
    LineNumberRuler* ruler_;
    std::unique_ptr<QSyntaxHighlighter> highlighter_;
};

}  // namespace Ombry
