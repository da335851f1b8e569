#include "app/editor/EditorTextView.h"

#include <QFontDatabase>
#include <QPalette>

#include "app/editor/EditorColors.h"
#include "app/editor/GitMessageHighlighter.h"
#include "app/editor/LineNumberRuler.h"
#include "app/editor/ShellSyntaxHighlighter.h"

namespace Ombry {

namespace {

std::unique_ptr<QSyntaxHighlighter> highlighterFor(SyntaxKind kind, QTextDocument* document) {
    switch (kind) {
        case SyntaxKind::gitMessage:
            return std::make_unique<GitMessageSyntaxHighlighter>(document, false);
        case SyntaxKind::gitRebase:
            return std::make_unique<GitMessageSyntaxHighlighter>(document, true);
        case SyntaxKind::shell:
            return std::make_unique<ShellSyntaxHighlighter>(document);
        case SyntaxKind::plain:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

EditorTextView::EditorTextView(SyntaxKind kind, QWidget* parent)
    : QPlainTextEdit(parent), kind_(kind), ruler_(new LineNumberRuler(this)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(EditorColors::textPointSize);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, EditorColors::background());
    colours.setColor(QPalette::Text, GitMessageHighlighter::baseColor());
    setPalette(colours);
    setViewportMargins(LineNumberRuler::thickness, 0, 0, 0);
    highlighter_ = highlighterFor(kind, document());
}

EditorTextView::~EditorTextView() {
    highlighter_.reset();
}

void EditorTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    ruler_->setGeometry(area.left(), area.top(), LineNumberRuler::thickness, area.height());
}

}  // namespace Ombry
