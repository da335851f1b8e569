// A workspace's windows as the tab groups that show them.
#include "app/tabgroup/WorkspaceWindows.h"

#include "TermMux/workspace/Workspace.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry::WorkspaceWindows {

namespace {

// A tab's host is a tabbed window when a tab group shows it.
TabbedWindow* hostWindow(const TermMux::Workspace& workspace, const TermMux::TabModel& tab) {
    // The cast gives null for a host of another type and for no host at all, so callers must test
    // the result.
    return dynamic_cast<TabbedWindow*>(workspace.hostOf(tab));
}

}  // namespace

QList<TabGroupWindow*> groups(const TermMux::Workspace& workspace) {
    QList<TabGroupWindow*> out;
    // Walking the windows in shownWindows order is what gives the result its front-to-back order.
    for (const TermMux::WindowId window : workspace.shownWindows())
        for (const TermMux::TabModel* tab : workspace.tabs(window)) {
            const TabbedWindow* host = hostWindow(workspace, *tab);
            TabGroupWindow* group = host ? host->tabGroup() : nullptr;
            // Tabs of one window usually share a group, so the contains test keeps its first,
            // frontmost place: hosts in groups A, A, B give A, B.
            if (group && group->isListed() && !out.contains(group)) out.append(group);
        }
    return out;
}

QList<TabbedWindow*> tabs(const TermMux::Workspace& workspace) {
    QList<TabbedWindow*> out;
    for (const TermMux::TabModel* tab : workspace.shownTabs())
        if (TabbedWindow* host = hostWindow(workspace, *tab)) out.append(host);
    return out;
}

TabbedWindow* keyWindow(const TermMux::Workspace& workspace) {
    // Searching the listed groups means an active group that shows nothing of this workspace gives
    // null.
    for (TabGroupWindow* group : groups(workspace))
        if (group->isKey()) return group->selectedWindow();
    return nullptr;
}

}  // namespace Ombry::WorkspaceWindows
