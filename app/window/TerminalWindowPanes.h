// The open panes of the terminal windows (OpenPanes): walks every terminal window's tab, and
// brings a pane in front by raising its window, selecting its tab and focusing it.
#pragma once

#include "app/session/OpenPanes.h"

namespace Ombry {

class TerminalWindowPanes final : public OpenPanes {
  public:
    std::vector<PaneControls*> all() const override;
    PaneControls* focused() const override;
    TabbedWindow* keyWindow() const override;
    TabbedWindow* windowOf(PaneControls& pane) const override;
    void reveal(PaneControls& pane) override;
    void refreshPaneChrome() override;
    PaneControls* focusedIn(TabbedWindow& window) const override;
    void refreshTabBadge(PaneControls& pane) override;
    TabbedWindow* frontWindow() const override;
    TabControls* tabIn(TabbedWindow& window) const override;
};

}  // namespace Ombry
