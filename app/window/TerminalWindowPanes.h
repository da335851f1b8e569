// The open panes of the terminal windows (OpenPanes), as the workspace lists them: the tabs of
// its windows in front of the user, front to back, each shown by its terminal window, whose tab
// view maps a workspace pane to its pane. Brings a pane in front by raising its window,
// selecting its tab and focusing it. The key window is the desktop's.
#pragma once

#include <cstdint>
#include <vector>

#include "app/session/OpenPanes.h"

namespace TermMux {
class TabModel;
class Workspace;
}  // namespace TermMux

namespace Ombry {

class TerminalWindow;

class TerminalWindowPanes final : public OpenPanes {
  public:
    // The workspace outlives this.
    explicit TerminalWindowPanes(TermMux::Workspace& workspace) : workspace_(workspace) {}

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

    // The terminal windows of the shown tabs, front to back (each window's selected tab first).
    std::vector<TerminalWindow*> terminalWindows() const;
    // The frontmost terminal window; null when none is open.
    TerminalWindow* frontTerminalWindow() const;
    // The key terminal window, else the frontmost one; null when none is open.
    TerminalWindow* keyOrFrontWindow() const;

  private:
    // The terminal window that shows the tab; null for none.
    TerminalWindow* hostOf(const TermMux::TabModel& tab) const;
    bool isShown(std::uint64_t window) const;
    // The shown terminal window whose tab lays the pane out; null for none.
    TerminalWindow* windowShowing(PaneControls& pane) const;

    TermMux::Workspace& workspace_;
};

}  // namespace Ombry
