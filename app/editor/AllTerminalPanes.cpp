// The list of all panes, over the open panes' walk of the terminal windows.
#include "app/editor/AllTerminalPanes.h"

#include "app/pane/PaneView.h"
#include "app/session/OpenPanes.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

std::vector<std::pair<TabContentView*, PaneView*>> allTerminalPanes(const OpenPanes& panes) {
    std::vector<std::pair<TabContentView*, PaneView*>> out;
    for (PaneControls* pane : panes.all()) {
        auto* view = dynamic_cast<PaneView*>(pane);
        if (auto* tab = view ? qobject_cast<TabContentView*>(view->parentWidget()) : nullptr)
            out.emplace_back(tab, view);
    }
    return out;
}

}  // namespace Ombry
