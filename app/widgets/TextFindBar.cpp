/*
 * Searches a plain text view for what is typed in the field and keeps three things in step: the
 * view's selection, the marks over the matches and the count label. Typing runs search(), which
 * starts at anchor_; Return and the arrow buttons run findNext(), which starts at the current
 * selection and moves anchor_ to what it finds. Both set the view's cursor first and call
 * refreshMarks() after it, because the count takes its ordinal from that selection.
 */
#include "app/widgets/TextFindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QToolButton>

namespace Ombry {
namespace {

QString localized(const char* english) {
    return QCoreApplication::translate("TextFindBar", english);
}

// A null cursor means no match between the starting point and that end of the document; wrapping
// around is left to the callers. Without FindCaseSensitively in the flags, Qt compares without
// regard to case.
QTextCursor match(const QTextDocument& document, const QString& needle, const QTextCursor& from,
                  bool forward) {
    const auto flags = forward ? QTextDocument::FindFlags() : QTextDocument::FindBackward;
    return document.find(needle, from, flags);
}

}  // namespace

TextFindBar::TextFindBar(QPlainTextEdit* view, QWidget* parent)
    : QWidget(parent), view_(view), field_(new QLineEdit(this)), count_(new QLabel(this)) {
    field_->setPlaceholderText(localized("Find"));
    field_->setAccessibleName(localized("Find"));
    field_->setClearButtonEnabled(true);
    // The filter sees Return and Escape before the field does, so eventFilter() can take them.
    field_->installEventFilter(this);
    auto* previous = new QToolButton(this);
    previous->setArrowType(Qt::LeftArrow);
    previous->setToolTip(localized("Previous match (Shift+Return)"));
    auto* next = new QToolButton(this);
    next->setArrowType(Qt::RightArrow);
    next->setToolTip(localized("Next match (Return)"));
    auto* done = new QPushButton(localized("Done"), this);
    done->setToolTip(localized("Hide the find bar (Esc)"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    row->addWidget(field_, 1);
    row->addWidget(count_);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(done);
    hide();

    connect(field_, &QLineEdit::textChanged, this, [this] { search(); });
    connect(previous, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(done, &QPushButton::clicked, this, [this] { dismiss(); });
    // The shortcut belongs to the parent because Qt does not activate a shortcut whose own widget
    // is hidden, as this bar is until present().
    auto* shortcut = new QShortcut(QKeySequence::Find, parent);
    connect(shortcut, &QShortcut::activated, this, [this] { present(); });
}

void TextFindBar::present() {
    // Each edit of the needle searches from this fixed place, not from the last match. In "cat
    // car" with the anchor at 0, "ca" selects the first word, "car" the second, and deleting the
    // "r" returns to the first.
    anchor_ = view_->textCursor().selectionStart();
    // The count reads in the window's own text colour, which the window's children do not take
    // by themselves (a dark panel would show it black on dark).
    QPalette colours = count_->palette();
    colours.setColor(QPalette::WindowText, window()->palette().color(QPalette::WindowText));
    count_->setPalette(colours);
    show();
    field_->setFocus();
    field_->selectAll();
    // Text left from an earlier use is searched again, since dismiss() took its marks away and the
    // anchor may have moved.
    if (!field_->text().isEmpty()) search();
}

void TextFindBar::dismiss() {
    hide();
    view_->setExtraSelections({});
    view_->setFocus();
}

void TextFindBar::search() {
    const QString needle = field_->text();
    if (needle.isEmpty()) {
        refreshMarks();
        return;
    }
    QTextCursor from(view_->document());
    // The text may have become shorter since the anchor was noted, and setPosition() refuses a
    // place beyond the end. characterCount() includes the final paragraph separator, so the last
    // valid position is one less, 0 in an empty document.
    from.setPosition(std::min(anchor_, view_->document()->characterCount() - 1));
    auto found = match(*view_->document(), needle, from, true);
    if (found.isNull())
        found = match(*view_->document(), needle, QTextCursor(view_->document()), true);
    // With no match the view keeps the selection it had, and the label tells of the failure.
    if (!found.isNull()) view_->setTextCursor(found);
    refreshMarks();
}

bool TextFindBar::findNext(bool forward) {
    const QString needle = field_->text();
    const QTextDocument& document = *view_->document();
    QTextCursor found;
    if (!needle.isEmpty()) {
        // This is a copy of the view's cursor: moving it leaves the visible selection alone until
        // setTextCursor().
        QTextCursor from = view_->textCursor();
        // Backward search starts before the current match, forward search after it.
        from.setPosition(forward ? from.selectionEnd() : from.selectionStart());
        found = match(document, needle, from, forward);
        // The second search runs from the opposite edge over the whole document, so a sole match
        // that is already selected is found again and counts as success.
        if (found.isNull()) {
            QTextCursor edge(view_->document());
            if (!forward) edge.movePosition(QTextCursor::End);
            found = match(document, needle, edge, forward);
        }
    }
    if (found.isNull()) {
        QApplication::beep();
        return false;
    }
    view_->setTextCursor(found);
    anchor_ = found.selectionStart();
    refreshMarks();
    return true;
}

// Walks the document from its start, counting matches and noting which one begins where the view's
// selection begins. Each search goes on after the match before it, so matches do not overlap: "aa"
// is counted twice in "aaaa". A selection that is no match, or lies past the counting limit,
// leaves ordinal_ at 0.
void TextFindBar::refreshMarks() {
    QList<QTextEdit::ExtraSelection> marks;
    matches_ = 0;
    ordinal_ = 0;
    const QString needle = field_->text();
    if (!needle.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(QColor::fromRgbF(0.85f, 0.65f, 0.13f, 0.45f));
        const QTextCursor selection = view_->textCursor();
        QTextCursor cursor(view_->document());
        while (matches_ < maximumCounted) {
            cursor = match(*view_->document(), needle, cursor, true);
            if (cursor.isNull()) break;
            if (matches_ < maximumMarks) marks.append({cursor, format});
            ++matches_;
            if (selection.hasSelection() && cursor.selectionStart() == selection.selectionStart())
                ordinal_ = matches_;
        }
    }
    view_->setExtraSelections(marks);
    count_->setText(countText());
}

QString TextFindBar::countText() const {
    if (field_->text().isEmpty()) return {};
    if (matches_ == 0) return localized("Not found");
    const QString total = matches_ >= maximumCounted
                              ? QString::number(maximumCounted) + QLatin1Char('+')
                              : QString::number(matches_);
    if (ordinal_ == 0) return total;
    return localized("%1 of %2").arg(ordinal_).arg(total);
}

bool TextFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier, which would otherwise fail the
        // comparisons with NoModifier and ShiftModifier below.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            dismiss();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            findNext(modifiers == Qt::NoModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace Ombry
