// The application pane's terminal surface: its key, typed-text and reset hooks.
#include "app/pane/PaneSurfaceView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Ombry {

// Puts hooks in front of the terminal view's own handlers. The key, mouse, copy and context menu
// hooks answer true to take the event, and the base class then does not see it; an unset or
// declining hook lets the base class act. Links go the other way round, the engine being asked
// before the hook. A paste reports an input reset before the text is handed on.
void PaneSurfaceView::paste(const std::string& text, const std::function<bool()>& confirm) {
    if (onInputReset) onInputReset();
    TermView::TerminalSurfaceView::paste(text, confirm);
}

void PaneSurfaceView::pasteFromPasteboard(QClipboard::Mode mode) {
    // This hook has no answer with which to decline, so once set it replaces the base paste
    // entirely.
    if (onPasteRequest)
        onPasteRequest(mode);
    else
        TermView::TerminalSurfaceView::pasteFromPasteboard(mode);
}

void PaneSurfaceView::copySelection() {
    if (onCopy && onCopy()) return;
    TermView::TerminalSurfaceView::copySelection();
}

void PaneSurfaceView::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(*event)) {
        // An accepted event is not passed on to the parent widget by Qt; the mouse handlers below
        // rely on the same.
        event->accept();
        return;
    }
    TermView::TerminalSurfaceView::keyPressEvent(event);
}

bool PaneSurfaceView::handleTypedText(const QKeyEvent& event,
                                      const std::optional<std::string>& text,
                                      TermEngine::Modifiers modifiers) {
    // The base class is not asked: without a hook the answer is false, meaning the text was not
    // taken.
    return onTypedText && onTypedText(event, text, modifiers);
}

void PaneSurfaceView::inputDidReset() {
    if (onInputReset) onInputReset();
}

void PaneSurfaceView::mousePressEvent(QMouseEvent* event) {
    if (onMousePress && onMousePress(*event)) return event->accept();
    TermView::TerminalSurfaceView::mousePressEvent(event);
}

void PaneSurfaceView::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove && onMouseMove(*event)) return event->accept();
    TermView::TerminalSurfaceView::mouseMoveEvent(event);
}

void PaneSurfaceView::mouseReleaseEvent(QMouseEvent* event) {
    if (onMouseRelease && onMouseRelease(*event)) return event->accept();
    TermView::TerminalSurfaceView::mouseReleaseEvent(event);
}

void PaneSurfaceView::contextMenuEvent(QContextMenuEvent* event) {
    if (onContextMenu && onContextMenu(*event)) return event->accept();
    TermView::TerminalSurfaceView::contextMenuEvent(event);
}

std::optional<TermEngine::TerminalLink> PaneSurfaceView::link(std::int64_t column,
                                                              std::int64_t row) {
    if (auto found = TermView::TerminalSurfaceView::link(column, row)) return found;
    return pathLink ? pathLink(column, row) : std::nullopt;
}

void PaneSurfaceView::didPresentFrame(
    const std::optional<TermEngine::StickyCommand>& stickyCommand) {
    if (onPresentFrame) onPresentFrame(stickyCommand);
}

}  // namespace Ombry
