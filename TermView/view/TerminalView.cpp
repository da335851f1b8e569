/*
 * Joins a terminal session to the surface view and passes the surface's focus callback on as
 * onFocus, typed as a TerminalView.
 */
#include "TermView/view/TerminalView.h"

namespace TermView {

// The base is built before the member, so session reaches it before the member moves from it.
TerminalView::TerminalView(std::shared_ptr<TermSession::TerminalSession> session, QWidget* parent)
    : TerminalSurfaceView(session, parent), terminalSession_(std::move(session)) {
    connectFocus();
}

TerminalView::TerminalView(std::shared_ptr<TermSession::TerminalSession> session,
                           std::unique_ptr<PaneDrawing> drawing, QWidget* parent)
    : TerminalSurfaceView(session, std::move(drawing), parent),
      terminalSession_(std::move(session)) {
    connectFocus();
}

void TerminalView::connectFocus() {
    onSurfaceFocus = [this](TerminalSurfaceView&) {
        if (onFocus) onFocus(*this);
    };
}

}  // namespace TermView
