// The window that shows a tab, from its workspace.
#include "app/tabs/TabWindow.h"

#include "TermMux/workspace/Workspace.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

TabbedWindow* windowShowing(TabContentView& tab) {
    TermMux::Workspace* workspace = tab.workspace();
    return workspace ? dynamic_cast<TabbedWindow*>(workspace->hostOf(tab.model())) : nullptr;
}

}  // namespace Ombry
