// The pane view of a native tmux attachment: draws, scrolls, selects and copies like any pane,
// but takes no typing, no paste and no drops, because the attachment mirrors tmux and never types
// into it. Tab and Shift+Tab (without Control, Alt or Meta, not repeated) move the focus among
// the panes of the window host it stands in. Main thread only.
#pragma once

#include <memory>

#include "TermView/view/TerminalSurfaceView.h"

namespace Ombry {

class TmuxReadOnlyPaneView final : public TermView::TerminalSurfaceView {
    Q_OBJECT

  public:
    // Its user-input gate always refuses and it accepts no drops. Throws
    // TerminalSurfaceView::Failure.
    explicit TmuxReadOnlyPaneView(std::shared_ptr<TermSession::TerminalSurfaceSession> session);
    TmuxReadOnlyPaneView(std::shared_ptr<TermSession::TerminalSurfaceSession> session,
                         std::unique_ptr<TermView::PaneDrawing> drawing);

    // Whether a key press is the focus-cycling Tab; sets `backward` for Shift+Tab.
    static bool isFocusCycleKey(const QKeyEvent& event, bool& backward);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void pasteFromPasteboard(QClipboard::Mode mode) override;
    void paste(const std::string& text, const std::function<bool()>& confirm) override;

  private:
    void refuseInput();
};

}  // namespace Ombry
