// The terminal window's tab in the workspace: its model follows the tab group it is in, and its
// window is shown in front when the group is.
#include <algorithm>
#include <vector>

#include "TermMux/workspace/Workspace.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabWindow.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {

TerminalWindow* TerminalWindow::showing(TabContentView& tab) {
    return qobject_cast<TerminalWindow*>(windowShowing(tab));
}

void TerminalWindow::tabGroupChanged() {
    TermMux::Workspace* workspace = content_->workspace();
    if (!workspace) return;
    TabGroupWindow* group = tabGroup();
    if (!group) {  // out of its group: alone and out of sight until it joins another
        workspace->hide(workspace->moveTabToNewWindow(content_->model()));
        return;
    }
    std::vector<TermMux::TabModel*> tabs;
    for (TabbedWindow* window : group->windows())
        if (auto* terminal = qobject_cast<TerminalWindow*>(window);
            terminal && terminal->workspace() == workspace)
            tabs.push_back(&terminal->content()->model());
    if (tabs.empty()) return;
    // The group's window is its first tab's, unless that one still holds tabs of another group.
    TermMux::WindowId window = *workspace->windowOf(*tabs.front());
    for (TermMux::TabModel* tab : workspace->tabs(window))
        if (std::ranges::find(tabs, tab) == tabs.end()) {
            window = workspace->moveTabToNewWindow(*tabs.front());
            workspace->raise(window);
            break;
        }
    for (std::size_t index = 0; index < tabs.size(); ++index)
        workspace->moveTab(*tabs[index], window, index);
    if (auto* selected = qobject_cast<TerminalWindow*>(group->selectedWindow());
        selected && selected->workspace() == workspace)
        workspace->select(selected->content()->model());
}

void TerminalWindow::tabGroupRaised() {
    TermMux::Workspace* workspace = content_->workspace();
    if (!workspace) return;
    if (const auto window = workspace->windowOf(content_->model())) workspace->raise(*window);
}

}  // namespace Ombry
