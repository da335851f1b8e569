// The host of a bare tab view in its workspace, as a terminal window is the host of each tab of
// the application: a pane that moved to another tab is found there through that tab's host. It
// owns the view (which may go first) and is never shown in a group.
#pragma once

#include "TermMux/workspace/Workspace.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/TabContentView.h"

namespace Ombry::Testing {

class TabViewHost final : public TabbedWindow, public TermMux::TabHost {
  public:
    explicit TabViewHost(TabContentView* tab) : TabbedWindow(tab, tab->size()) {
        if (TermMux::Workspace* workspace = tab->workspace())
            workspace->setHost(tab->model(), this);
    }
    ~TabViewHost() override {
        auto* tab = qobject_cast<TabContentView*>(contentWidget());
        if (TermMux::Workspace* workspace = tab ? tab->workspace() : nullptr)
            workspace->setHost(tab->model(), nullptr);
    }
};

}  // namespace Ombry::Testing
