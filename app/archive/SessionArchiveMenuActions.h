// The session archive actions as a terminal window's menu actions, handed to the windows by the
// composition root, with the viewer the archives open in (its window goes with them) and the
// prompts both show and ask through (the desktop's unless given).
#pragma once

#include <memory>

#include "app/archive/SessionArchiveActions.h"
#include "app/archive/SessionArchiveViewer.h"
#include "app/window/WindowMenuActions.h"

namespace Ombry {

class SessionArchiveMenuActions final : public WindowMenuActions {
  public:
    explicit SessionArchiveMenuActions(SessionArchiveActions::ArchivePrompts prompts = {})
        : prompts_(
              std::make_shared<const SessionArchiveActions::ArchivePrompts>(std::move(prompts))),
          viewer_(std::make_shared<SessionArchiveActions::ArchiveViewer>(prompts_)) {}
    std::set<std::string> actions() const override { return SessionArchiveActions::actions(); }
    bool answers(std::string_view action) const override {
        return SessionArchiveActions::answers(action);
    }
    MenuItemState validate(TerminalWindow&, std::string_view) override { return {}; }
    void perform(TerminalWindow& window, std::string_view action, int) override {
        SessionArchiveActions::perform(window, action, viewer_, prompts_);
    }
    SessionArchiveActions::ArchiveViewer& viewer() { return *viewer_; }

  private:
    SessionArchiveActions::Prompting prompts_;
    std::shared_ptr<SessionArchiveActions::ArchiveViewer> viewer_;
};

}  // namespace Ombry
