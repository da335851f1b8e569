// A persistent-terminal window's behaviour without its widgets: session events and ticket
// removals become status texts through the window state, a user close detaches instead of
// ending the shell, and the window closes itself only when the state says so. The widgets give
// it two functions: show a status text, and close the window without asking again. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "TermMux/persistent/PersistentTerminalPorts.h"
#include "TermMux/persistent/PersistentTerminalWindowState.h"

namespace TermMux {

class PersistentTerminalWindowModel final : public PersistentTerminal::Window {
  public:
    using Status = std::function<void(const char* englishText)>;
    PersistentTerminalWindowModel(std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
                                  std::function<void()> onClose, Status status,
                                  std::function<void()> closeNow,
                                  std::function<void()> bringToFront,
                                  std::function<void()> offerClose = {});

    void bringToFront() override { bringToFront_(); }
    void handle(const TermSession::DaemonTerminalSurfaceSession::Event& event) override;
    void ticketRemovalFinished(bool removed) override;
    void daemonStopped() override;
    // The user asked to close: true when the window may close now.
    bool shouldClose();
    // The window is closing: detach (once) and let the controller forget it.
    void willClose();

    const PersistentTerminalWindowState& state() const { return state_; }
    const std::shared_ptr<TermSession::DaemonTerminalSurfaceSession>& session() const {
        return session_;
    }

  private:
    void apply(const PersistentTerminalWindowState::Effects& effects);

    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session_;
    std::function<void()> onClose_;
    Status status_;
    std::function<void()> closeNow_;
    std::function<void()> bringToFront_;
    std::function<void()> offerClose_;
    PersistentTerminalWindowState state_;
    bool closed_ = false;
};

}  // namespace TermMux
