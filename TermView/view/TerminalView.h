// The surface view over a local TermSession::TerminalSession; the application's pane view derives
// from it.
#pragma once

#include "TermSession/session/TerminalSession.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {

class TerminalView : public TerminalSurfaceView {
    Q_OBJECT

  public:
    // Throws TerminalSurfaceView::Failure.
    explicit TerminalView(std::shared_ptr<TermSession::TerminalSession> session,
                          QWidget* parent = nullptr);
    TerminalView(std::shared_ptr<TermSession::TerminalSession> session,
                 std::unique_ptr<PaneDrawing> drawing, QWidget* parent = nullptr);

    const std::shared_ptr<TermSession::TerminalSession>& terminalSession() const {
        return terminalSession_;
    }
    // Called each time the view gains keyboard focus.
    std::function<void(TerminalView&)> onFocus;

  private:
    void connectFocus();

    std::shared_ptr<TermSession::TerminalSession> terminalSession_;
};

}  // namespace TermView
