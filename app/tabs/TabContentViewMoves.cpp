// Taking a live pane out of a tab and putting one into a tab, its session running on.
#include "app/tabs/TabContentView.h"

namespace Ombry {

bool TabContentView::detachPane(PaneView* pane, bool allowingLast) {
    if (!pane || pane->parentWidget() != this || !model_.tree().contains(pane)) return false;
    // An editor and the pane it edits for stay together: the editor's exit belongs to this tab.
    if (isBoundToEditorSplit(pane)) return false;
    const std::size_t count = model_.tree().panes().size();
    if (count == 1 && !allowingLast) return false;
    model_.leaveZoom();
    pane->holdModel(owned_.handOver(*pane));  // its session runs on, into the next tab
    const auto removal = model_.remove(
        pane, bounds(),
        {SplitDirection::left, SplitDirection::right, SplitDirection::up, SplitDirection::down});
    removeChrome(pane);  // also the last pane's, which the tree keeps for the window to take
    pane->hide();
    pane->setParent(nullptr);
    pane->setActivePane(true);
    if (count == 1) {
        if (onEmpty) onEmpty();
        return true;
    }
    layoutPanes();
    refreshPaneChrome();
    if (removal.wasFocused) {
        PaneView* next = removal.successor ? removal.successor : model_.tree().panes().front();
        model_.focus(next);
        focus(next, isKeyWindow());
    } else {
        focus(model_.focused(), false);
    }
    return true;
}

void TabContentView::attachPane(PaneView* pane, PaneView* target, SplitDirection direction) {
    if (!pane || pane->parentWidget()) return;
    model_.insert(pane, target ? target : model_.focused(), direction);
    placeNewPane(pane);
    refreshPaneChrome();
    layoutPanes();
    focus(pane, isKeyWindow());
}

}  // namespace Ombry
