// The surface view over a host-fed StreamTerminalSession.
#pragma once

#include "TermSession/session/StreamTerminalSession.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {

class StreamTerminalView : public TerminalSurfaceView {
    Q_OBJECT

  public:
    // Throws TerminalSurfaceView::Failure.
    explicit StreamTerminalView(std::shared_ptr<TermSession::StreamTerminalSession> session,
                                QWidget* parent = nullptr);
    // Takes ownership of the drawing; a null one makes the base constructor throw Failure
    // (rendererUnavailable).
    StreamTerminalView(std::shared_ptr<TermSession::StreamTerminalSession> session,
                       std::unique_ptr<PaneDrawing> drawing, QWidget* parent = nullptr);

    // The reference lasts only as long as the view; copy the pointer to keep the session longer.
    const std::shared_ptr<TermSession::StreamTerminalSession>& streamSession() const {
        return streamSession_;
    }

  private:
    // Shares ownership with the base's session_, which knows the same object only as a
    // TerminalSurfaceSession.
    std::shared_ptr<TermSession::StreamTerminalSession> streamSession_;
};

}  // namespace TermView
