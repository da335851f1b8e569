// The tab groups that show a workspace's windows, in the workspace's own front-to-back order
// (its windows are raised when a group is made or activated): the group of a window is the group
// of its tabs' hosts, each a tabbed window. A group shows at most one window of a workspace; a
// group whose tabs show nothing of the workspace (a tmux attachment's alone) is not listed, and
// neither is one whose last tab left. Main thread only.
#pragma once

#include <QList>

namespace TermMux {
class Workspace;
}

namespace Ombry {

class TabGroupWindow;
class TabbedWindow;

namespace WorkspaceWindows {

// Front to back (the last raised first).
QList<TabGroupWindow*> groups(const TermMux::Workspace& workspace);
// The tabbed windows that host the workspace's shown tabs, front to back: each window's selected
// tab first, then its others in tab order.
QList<TabbedWindow*> tabs(const TermMux::Workspace& workspace);
// The selected tab of the listed group the desktop has active; null when none of them is.
TabbedWindow* keyWindow(const TermMux::Workspace& workspace);

}  // namespace WorkspaceWindows
}  // namespace Ombry
