/*
 * Keeps user input out of the pane with a gate that always answers false, empty paste methods,
 * ignored drops and swallowed key and input-method events. One key path is left: event hands each
 * key press to keyPressEvent, which passes Tab to the parent host's cycleFocus.
 */
#include "app/tmux/TmuxReadOnlyPaneView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>

#include "app/tmux/TmuxNativeWindowHost.h"

namespace Ombry {

TmuxReadOnlyPaneView::TmuxReadOnlyPaneView(
    std::shared_ptr<TermSession::TerminalSurfaceSession> session)
    : TerminalSurfaceView(std::move(session)) {
    refuseInput();
}

TmuxReadOnlyPaneView::TmuxReadOnlyPaneView(
    std::shared_ptr<TermSession::TerminalSurfaceSession> session,
    std::unique_ptr<TermView::PaneDrawing> drawing)
    : TerminalSurfaceView(std::move(session), std::move(drawing)) {
    refuseInput();
}

void TmuxReadOnlyPaneView::refuseInput() {
    userInputGate = [] { return false; };
    setAcceptDrops(false);
}

bool TmuxReadOnlyPaneView::isFocusCycleKey(const QKeyEvent& event, bool& backward) {
    if (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab) return false;
    // Holding Tab down therefore moves the focus by one pane only.
    if (event.isAutoRepeat()) return false;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both go backward. The
    // flag is written only when the answer is true.
    backward = event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier);
    return true;
}

bool TmuxReadOnlyPaneView::event(QEvent* event) {
    // Tab and Shift+Tab reach keyPressEvent instead of Qt's focus chain.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return TerminalSurfaceView::event(event);
}

void TmuxReadOnlyPaneView::keyPressEvent(QKeyEvent* event) {
    // Accepted before the key is looked at, so Qt does not offer unused keys to the parent widget.
    event->accept();
    bool backward = false;
    if (!isFocusCycleKey(*event, backward)) return;
    // Without a window host as direct parent the Tab is swallowed and no focus moves.
    if (auto* host = qobject_cast<TmuxNativeWindowHost*>(parentWidget())) {
        host->cycleFocus(backward);
    }
}

void TmuxReadOnlyPaneView::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void TmuxReadOnlyPaneView::inputMethodEvent(QInputMethodEvent* event) {
    event->accept();
}

void TmuxReadOnlyPaneView::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void TmuxReadOnlyPaneView::dropEvent(QDropEvent* event) {
    event->ignore();
}

void TmuxReadOnlyPaneView::pasteFromPasteboard(QClipboard::Mode) {}

// Drops the text without calling the confirm function.
void TmuxReadOnlyPaneView::paste(const std::string&, const std::function<bool()>&) {}

}  // namespace Ombry
