// The editor window's text view: a plain-text view with the line-number ruler at its left edge,
// the editor's colours and monospaced font, and the colouring of its syntax kind.
#pragma once

#include <QPlainTextEdit>
#include <QRectF>
#include <QSyntaxHighlighter>
#include <memory>

#include "app/editor/EditorSyntaxKind.h"

namespace Ombry {

class LineNumberRuler;

class EditorTextView final : public QPlainTextEdit {
  public:
    explicit EditorTextView(SyntaxKind kind, QWidget* parent = nullptr);
    ~EditorTextView() override;

    SyntaxKind kind() const { return kind_; }
    LineNumberRuler* ruler() const { return ruler_; }

    // What the ruler numbers: the first block shown, where a block lies in viewport coordinates,
    // and the top of the viewport in the ruler's coordinates.
    QTextBlock firstShownBlock() const { return firstVisibleBlock(); }
    QRectF blockGeometry(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    SyntaxKind kind_;
    LineNumberRuler* ruler_;
    std::unique_ptr<QSyntaxHighlighter> highlighter_;
};

}  // namespace Ombry
