// Taking a live pane out of a tab and putting one into a tab, its session running on.
#include "app/tabs/TabContentView.h"

namespace Ombry {

bool TabContentView::detachPane(PaneView* pane, bool allowingLast) {
    if (!pane || pane->parentWidget() != this || !tree_.contains(pane)) return false;
    // An editor and the pane it edits for stay together: the editor's exit belongs to this tab.
    if (isBoundToEditorSplit(pane)) return false;
    const std::size_t count = tree_.panes().size();
    if (count == 1 && !allowingLast) return false;
    zoomed_ = nullptr;
    PaneView* next = nullptr;
    for (auto direction : allSplitDirections)
        if ((next = neighborPane(pane, direction))) break;
    if (count > 1) tree_.remove(pane);
    const bool wasFocused = pane == focused_;
    removeChrome(pane);
    pane->hide();
    pane->setParent(nullptr);
    pane->setActivePane(true);
    if (count == 1) {
        if (onEmpty) onEmpty();
        return true;
    }
    layoutPanes();
    refreshPaneChrome();
    if (wasFocused) {
        if (!next) next = tree_.panes().front();
        focused_ = next;
        ++focusRevision_;
        focus(next, isKeyWindow());
    } else {
        focus(focused_, false);
    }
    return true;
}

void TabContentView::attachPane(PaneView* pane, PaneView* target, SplitDirection direction) {
    if (!pane || pane->parentWidget()) return;
    zoomed_ = nullptr;
    tree_.insert(pane, target ? target : focused_, direction);
    placeNewPane(pane);
    refreshPaneChrome();
    layoutPanes();
    focus(pane, isKeyWindow());
}

}  // namespace Ombry
