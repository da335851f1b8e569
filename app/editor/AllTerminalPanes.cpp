// The list of all panes, over the pane attention's walk of the terminal windows.
#include "app/editor/AllTerminalPanes.h"

#include "app/attention/PaneAttention.h"

namespace Ombry {

std::vector<std::pair<TabContentView*, PaneView*>> allTerminalPanes() {
    std::vector<std::pair<TabContentView*, PaneView*>> out;
    for (PaneView* pane : PaneAttention::allPanes())
        if (TabContentView* tab = PaneAttention::tabOf(pane)) out.emplace_back(tab, pane);
    return out;
}

}  // namespace Ombry
