// The panes open in every terminal window, as the application's features see them: each pane,
// the focused one, and a pane brought in front of the user. Implemented by the window layer and
// handed in by the composition root, so a feature walks panes without the window, tab or pane
// widgets. Main thread only.
#pragma once

#include <vector>

#include "app/session/PaneControls.h"
#include "app/session/TabControls.h"

namespace Ombry {

class TabbedWindow;

class OpenPanes {
  public:
    virtual ~OpenPanes() = default;

    // Every pane of every terminal window, windows in their order, each tab's panes in its order.
    virtual std::vector<PaneControls*> all() const = 0;
    // The focused pane of the key terminal window; null when none is key.
    virtual PaneControls* focused() const = 0;
    // The key terminal window; null when none is key.
    virtual TabbedWindow* keyWindow() const = 0;
    // The terminal window (tab) that shows the pane; null for a pane in no window.
    virtual TabbedWindow* windowOf(PaneControls& pane) const = 0;
    // Raises the pane's window, selects its tab and focuses the pane.
    virtual void reveal(PaneControls& pane) = 0;
    // Redraws every tab's pane title bars (their mode may have changed).
    virtual void refreshPaneChrome() = 0;
    // The focused pane of the terminal window (tab); null for no terminal window.
    virtual PaneControls* focusedIn(TabbedWindow& window) const = 0;
    // Redraws the tab of the pane's window (its host badge and attention dot); none in no window.
    virtual void refreshTabBadge(PaneControls& pane) = 0;
    // The frontmost terminal window; null when none is open.
    virtual TabbedWindow* frontWindow() const = 0;
    // The tab content the terminal window shows; null for no terminal window.
    virtual TabControls* tabIn(TabbedWindow& window) const = 0;
};

}  // namespace Ombry
