// The input-method side of the view: preedit updates, commits and rejections, the composition
// overlay on the cursor cell, and what the view tells the input method about itself.

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <algorithm>

#include "TermView/input/CompositionOverlay.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {

bool TerminalSurfaceView::concealsInputComposition() const {
    return session_->concealsInputComposition();
}

// The positions count from the start of the preedit, not from the screen text, so the marked range
// starts at 0 and spans the whole composition.
TextRange TerminalSurfaceView::compositionMarkedRange() const {
    if (!hasComposition()) return noTextRange;
    return {0, composition_.text.size()};
}

// Without a composition this gives a default range, not noTextRange as above. inputMethodQuery
// passes its location to Qt as the cursor position.
TextRange TerminalSurfaceView::compositionSelectedRange() const {
    if (!hasComposition()) return {};
    return composition_.selection;
}

// During a key press only the flag is set, and keyPressEvent then puts back the composition it
// kept. Outside one, the input method is asked to read the cursor rectangle again. The user is
// told in both cases.
void TerminalSurfaceView::rejectComposition() {
    if (handlingKeyDown_) {
        inputMethodRejectedCurrentKey_ = true;
    } else {
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    }
    showToast(
        tr("Input composition could not be applied: too large or outside the uncommitted "
           "text. Rejected text was not sent; existing preedit is unchanged. Edit in the "
           "shell or commit smaller parts."));
}

// Takes text out of composition, along one of two paths. During a key press it is gathered in
// textFromCurrentKey_ for keyPressEvent to send as a key; otherwise it goes through the gate
// straight to the session. Both size checks come before clearComposition, so a rejected commit
// leaves the preedit as it was.
void TerminalSurfaceView::commitInputText(const QString& text, TextRange replacement) {
    const auto result = composition_.replacing(replacement, text, InputComposition::commitLimit);
    if (!result) return rejectComposition();
    const QString& committed = result->first;
    const std::int64_t already = textFromCurrentKey_ ? textFromCurrentKey_->size() : 0;
    // One key may commit several times, so the limit holds for the sum. With a limit of 10 and 7
    // units already gathered, a commit of 4 is rejected.
    if (handlingKeyDown_ && already + committed.size() > InputComposition::commitLimit) {
        return rejectComposition();
    }
    clearComposition();
    if (handlingKeyDown_) {
        textFromCurrentKey_ = textFromCurrentKey_.value_or(QString()) + committed;
        return;
    }
    // The preedit is already cleared here, so a closed gate drops the committed text along with
    // it.
    if (userInputGate && !userInputGate()) return;
    if (onUserInput) onUserInput();
    expectEcho();
    session_->insertText(committed.toStdString());
}

void TerminalSurfaceView::setMarkedInputText(const QString& text, TextRange selected,
                                             TextRange replacement) {
    // Asked before setMarked runs: an empty text ends the composition, and afterwards
    // hasComposition could no longer show that this key touched one.
    if (handlingKeyDown_ && (!text.isEmpty() || hasComposition()))
        markedTextTouchedInCurrentKey_ = true;
    if (!composition_.setMarked(text, selected, replacement)) return rejectComposition();
    // The overlay sits on the cursor cell, so a view scrolled into the history returns to the
    // bottom.
    if (hasComposition()) {
        session_->scrollToBottom();
        requestRender();
    }
    // Also called once the composition has become empty, which hides the overlay.
    updateCompositionOverlay();
    if (!handlingKeyDown_) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TerminalSurfaceView::clearComposition() {
    // The flag must be set before the composition is replaced, since hasComposition is false from
    // then on.
    if (handlingKeyDown_ && hasComposition()) markedTextTouchedInCurrentKey_ = true;
    composition_ = InputComposition{};
    if (compositionOverlay_) compositionOverlay_->clearAndHide();
}

// Drops the preedit without sending it. The input method is reset only with focus, since it serves
// whichever object has the focus. The two key sets are emptied even when there is no composition.
void TerminalSurfaceView::discardComposition() {
    if (hasComposition()) {
        clearComposition();
        if (hasFocus()) QGuiApplication::inputMethod()->reset();
    }
    compositionKeys_.clear();
    optionMetaKeys_.clear();
}

// The cursor's cell in the widget's logical coordinates, used for the overlay and for placing the
// input method's window. Without a rendered cursor it is the top left cell.
QRectF TerminalSurfaceView::cursorCellRect() const {
    const double scale = std::max(backingScale(), 1.0);
    std::int64_t column = 0;
    std::int64_t row = 0;
    if (renderedCursorPosition_) {
        column = std::max(renderedCursorPosition_->column, 0);
        row = std::max(renderedCursorPosition_->row, 0);
    }
    // The last rendered cursor may lie outside a grid that has since shrunk: column 90 in a grid
    // of 80 becomes 79. The inner maximum keeps an empty grid at 0.
    column = std::min<std::int64_t>(column, std::max(grid_.cols - 1, 0));
    row = std::min<std::int64_t>(row, std::max(grid_.rows - 1, 0));
    const auto& metrics = geo_.metrics;
    return {(column * metrics.cellWidth + geo_.paddingX) / scale,
            (row * metrics.cellHeight + geo_.paddingY) / scale, metrics.cellWidth / scale,
            metrics.cellHeight / scale};
}

void TerminalSurfaceView::renderedCursorDidChange(
    const std::optional<TermRender::TerminalCursorPosition>& position) {
    // Compared before the stored position is overwritten, since the rest of the method depends on
    // whether the cursor moved.
    const bool unchanged = position == renderedCursorPosition_;
    renderedCursorPosition_ = position;
    if (!unchanged && viewportSuggestionProvider) requestRender();
    if (!hasComposition()) return;
    // A cursor that stayed put still needs an update when concealment was switched, or the overlay
    // would go on showing text that should now be hidden, or the reverse.
    if (unchanged && compositionOverlay_ &&
        compositionOverlay_->isConcealed() == concealsInputComposition()) {
        return;
    }
    updateCompositionOverlay();
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TerminalSurfaceView::updateCompositionOverlay() {
    if (!hasComposition()) {
        if (compositionOverlay_) compositionOverlay_->clearAndHide();
        return;
    }
    // Made at the first composition and then reused; clearAndHide only hides it.
    if (!compositionOverlay_) compositionOverlay_ = new CompositionOverlay(this);
    compositionOverlay_->configure(composition_.text, composition_.selection,
                                   concealsInputComposition(), fontPointSize_, cursorCellRect(),
                                   QRectF(rect()));
}

// Qt delivers an input method's preedit and commits in one event: the commit (with its
// replacement) first, then the new preedit.
void TerminalSurfaceView::inputMethodEvent(QInputMethodEvent* event) {
    // An empty commit string with a replacement length is a deletion, so it counts as a commit as
    // well.
    const bool hasCommit = !event->commitString().isEmpty() || event->replacementLength() != 0;
    if (hasCommit) {
        const TextRange replacement =
            event->replacementLength() != 0 || event->replacementStart() != 0
                ? TextRange{event->replacementStart(), event->replacementLength()}
                : noTextRange;
        // Must run before the preedit is set below, because a commit clears the composition and
        // would wipe the new preedit.
        commitInputText(event->commitString(), replacement);
    }
    TextRange selected{TextRange::notFound, 0};
    for (const auto& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) selected = {attribute.start, 0};
        if (attribute.type == QInputMethodEvent::Selection) {
            // A selection made backwards has a negative length: start 5 with length -2 becomes
            // start 3 with length 2.
            selected = {std::min(attribute.start, attribute.start + attribute.length),
                        std::abs(attribute.length)};
        }
    }
    // An empty preedit is passed on while a composition exists, as this is how the input method
    // ends one. With neither there is nothing to do.
    if (!event->preeditString().isEmpty() || hasComposition()) {
        setMarkedInputText(event->preeditString(), selected, noTextRange);
    }
    event->accept();
}

QVariant TerminalSurfaceView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle:
            return cursorCellRect();
        case Qt::ImFont:
            return font();
        // Cursor and anchor both give the start of the selection; the selected text itself is
        // answered under ImCurrentSelection.
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
            return static_cast<int>(compositionSelectedRange().location);
        // The screen's text is not offered to the input method as context.
        case Qt::ImSurroundingText:
            return QString();
        case Qt::ImCurrentSelection: {
            const auto selected = composition_.substring(composition_.selection);
            return selected ? selected->first : QString();
        }
        case Qt::ImMaximumTextLength:
            return static_cast<int>(InputComposition::markedLimit);
        case Qt::ImHints:
            // While the session conceals input, the input method is also told to hide the text and
            // treat it as sensitive.
            return static_cast<int>(concealsInputComposition()
                                        ? Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                              Qt::ImhNoPredictiveText
                                        : Qt::ImhNoPredictiveText);
        default:
            return QWidget::inputMethodQuery(query);
    }
}

}  // namespace TermView
