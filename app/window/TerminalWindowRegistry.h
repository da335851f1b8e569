// Where the application keeps its open terminal windows: a feature that makes a terminal window
// of its own hands it here once made (the application delegate keeps them, oldest first, for the
// last-window rule and the reopened tab's target), and a closing window leaves it. A window it
// keeps reaches the panels of its commands through it; the tabs it opens are its workspace's.
#pragma once

#include <QList>
#include <vector>

#include "app/arrange/DisplayAccessibility.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/PaneChrome.h"

namespace TermMux {
class Workspace;
}

namespace Ombry {

class LayoutsPanel;
class RecentClosedTab;
class TabServices;
class TabbedWindow;
class TailnetPanel;
class TerminalWindow;
class WindowMenuActions;

class TerminalWindowRegistry {
  public:
    virtual ~TerminalWindowRegistry() = default;
    virtual void addWindow(TerminalWindow* window) = 0;
    virtual void removeWindow(TerminalWindow* window) = 0;
    // The memory of the last closed tab, and the panels of "Saved Layouts…" and "Connect to
    // Tailnet Host…" (null: none in this build).
    virtual RecentClosedTab* recentClosedTab() const = 0;
    virtual LayoutsPanel* layoutsPanel() const = 0;
    virtual TailnetPanel* tailnetPanel() const = 0;
    // The desktop's display accessibility settings the layout tools of its windows follow.
    virtual DisplayAccessibility displayAccessibility() const = 0;
    // The workspace that holds the tabs of the windows it keeps, and what their tab views are
    // made on.
    virtual TermMux::Workspace& workspace() = 0;
    virtual TabServices& tabServices() = 0;
    // The menu actions that features above the windows answer on each window it keeps.
    virtual std::vector<WindowMenuActions*> windowMenuActions() const = 0;
    // The pane drag the tab of each window it keeps starts from its chrome (empty: none).
    virtual PaneDragStarter paneDragStarter() const = 0;
    // The window a reopened tab goes to among those it keeps (the candidates first, then the key
    // window, then the newest); null when none is usable.
    virtual TerminalWindow* preferredTerminalWindow(
        TerminalWindow* excluding, const QList<TabbedWindow*>& candidates) const = 0;
    // The user defaults its windows read their settings from (the close question's).
    virtual const OmbryDefaults::UserDefaults& userDefaults() const { return AppDefaults::shared(); }
};

}  // namespace Ombry
