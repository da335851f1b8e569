// The session archive actions as a terminal window's menu actions, handed to the windows by the
// composition root, with the viewer the archives open in (its window goes with them).
#pragma once

#include <memory>

#include "app/archive/SessionArchiveActions.h"
#include "app/archive/SessionArchiveViewer.h"
#include "app/window/WindowMenuActions.h"

namespace Ombry {

class SessionArchiveMenuActions final : public WindowMenuActions {
  public:
    std::set<std::string> actions() const override { return SessionArchiveActions::actions(); }
    bool answers(std::string_view action) const override {
        return SessionArchiveActions::answers(action);
    }
    MenuItemState validate(TerminalWindow&, std::string_view) override { return {}; }
    void perform(TerminalWindow& window, std::string_view action, int) override {
        SessionArchiveActions::perform(window, action, viewer_);
    }
    SessionArchiveActions::ArchiveViewer& viewer() { return *viewer_; }

  private:
    std::shared_ptr<SessionArchiveActions::ArchiveViewer> viewer_ =
        std::make_shared<SessionArchiveActions::ArchiveViewer>();
};

}  // namespace Ombry
