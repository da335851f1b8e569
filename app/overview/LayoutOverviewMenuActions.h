// The layout overview's command as a terminal window's menu action, handed to the windows by
// the composition root.
#pragma once

#include "app/overview/LayoutOverviewView.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/WindowMenuActions.h"

namespace Ombry {

class LayoutOverviewMenuActions final : public WindowMenuActions {
  public:
    static constexpr const char* toggleAction = "showLayoutOverview:";

    // The overview shows the open panes' windows, which outlive this.
    explicit LayoutOverviewMenuActions(const TerminalWindowPanes& windows) : windows_(windows) {}

    std::set<std::string> actions() const override { return {toggleAction}; }
    bool answers(std::string_view action) const override { return action == toggleAction; }
    MenuItemState validate(TerminalWindow&, std::string_view) override { return {}; }
    void perform(TerminalWindow& window, std::string_view, int) override {
        LayoutOverviewView::toggle(window, windows_);
    }

  private:
    const TerminalWindowPanes& windows_;
};

}  // namespace Ombry
