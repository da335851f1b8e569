// A pane session without a program: its last command, remote target, editor flag and privacy
// are whatever the test sets, and the host's callbacks are kept for the test to call. For the
// features that only read a pane's state, or hear its events.
#pragma once

#include <QWidget>

#include "TermMux/workspace/PaneSession.h"
#include "app/pane/PaneView.h"

namespace Ombry::Testing {

class StubPaneSession final : public TermMux::PaneSession {
  public:
    void start(ExitCallback exit, EventCallback event) override {
        onExit = std::move(exit);
        onEvent = std::move(event);
    }
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<Ombry::SSHTarget>& remote() const override { return target; }
    bool isEditorPane() const override { return editor; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    std::optional<TermSession::CommandLog::Entry> lastCommand() const override { return last; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

    std::optional<Ombry::SSHTarget> target;
    bool editor = false;
    std::optional<TermSession::CommandLog::Entry> last;
    ExitCallback onExit;
    EventCallback onEvent;

  private:
    TermMux::SessionPrivacyState privacy_;
};

// A pane around a stub session; the caller owns it.
inline std::unique_ptr<Ombry::PaneView> stubPane(std::shared_ptr<StubPaneSession> session) {
    return std::make_unique<Ombry::PaneView>(std::move(session), new QWidget);
}

}  // namespace Ombry::Testing
