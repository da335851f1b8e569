/*
 * Keeps a plain-text editor within a byte limit by testing text before it enters the document. Key
 * presses, input-method commits and inserted mime data go through admitOrRefuse, which asks admits
 * whether the text would fit once it replaced the selection. On refusal the handler returns
 * without touching the document, after onRefused has been called if it is set. Text set by the
 * program, as with setPlainText, does not pass these tests.
 */
#include "app/library/CommandLineTextEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace Ombry {
namespace {

std::size_t utf8Size(const QString& text) {
    return std::size_t(text.toUtf8().size());
}

// What a key press types into the view; empty for keys that only move or delete.
QString typedText(const QKeyEvent& event) {
    // Return carries a carriage return as its text, which is not printable and would otherwise
    // count as nothing typed.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QStringLiteral("\n");
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return {};
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return {};
    return text;
}

}  // namespace

CommandLineTextEdit::CommandLineTextEdit(std::size_t maximumBytes, QWidget* parent)
    : QPlainTextEdit(parent), maximumBytes_(maximumBytes) {}

bool CommandLineTextEdit::admits(const QString& replacement) const {
    const std::size_t replacementBytes = utf8Size(replacement);
    if (replacementBytes > maximumBytes_) return false;
    const std::size_t current = utf8Size(toPlainText());
    // A selection's paragraph separators count as the line feeds they stand for.
    QString selected = textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const std::size_t removed = utf8Size(selected);
    // With a limit of 10, 9 bytes present and 3 of them selected, 4 new bytes give 9 - 3 + 4 = 10
    // and fit. The min keeps the unsigned subtraction from wrapping.
    return current - std::min(removed, current) + replacementBytes <= maximumBytes_;
}

bool CommandLineTextEdit::admitOrRefuse(const QString& replacement) {
    // An empty replacement passes untested, so deleting works even when the text is already over
    // the limit.
    if (replacement.isEmpty() || admits(replacement)) return true;
    if (onRefused) onRefused();
    return false;
}

void CommandLineTextEdit::keyPressEvent(QKeyEvent* event) {
    if (!admitOrRefuse(typedText(*event))) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommandLineTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!admitOrRefuse(event->commitString())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool CommandLineTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void CommandLineTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    const QString text = source->text();
    if (!admitOrRefuse(text)) return;
    textCursor().insertText(text);
    ensureCursorVisible();
}

}  // namespace Ombry
