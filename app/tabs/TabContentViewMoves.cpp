// Taking a live pane out of a tab and putting one into a tab, its session running on.
#include "app/tabs/TabContentView.h"

using TermMux::SplitDirection;

namespace Ombry {

bool TabContentView::detachPane(PaneView* pane, bool allowingLast) {
    if (!pane || pane->parentWidget() != this || !contains(pane)) return false;
    // An editor and the pane it edits for stay together: the editor's exit belongs to this tab.
    if (isBoundToEditorSplit(pane)) return false;
    const std::size_t count = model_->tree().panes().size();
    if (count == 1 && !allowingLast) return false;
    TermMux::WorkspacePane* leaving = &pane->model();
    model_->leaveZoom();
    releasePane(pane);  // its session runs on, into the next tab
    const auto removal = model_->remove(
        leaving, bounds(),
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
        PaneView* next = removal.successor ? viewOf(removal.successor) : panes().front();
        model_->focus(&next->model());
        focus(next, isKeyWindow());
    } else if (PaneView* still = focused()) {
        focus(still, false);
    }
    return true;
}

void TabContentView::attachPane(PaneView* pane, PaneView* target, SplitDirection direction) {
    if (!pane || pane->parentWidget()) return;
    const TermMux::WorkspacePane* beside =
        target && contains(target) ? &target->model() : model_->focused();
    if (!placed(pane, model_->insert(enter(pane), beside, direction))) return;
    placeNewPane(pane);
    refreshPaneChrome();
    layoutPanes();
    focus(pane, isKeyWindow());
}

void TabContentView::releasePane(PaneView* pane) {
    if (auto owned = model_->handOver(pane->model())) pane->holdModel(std::move(owned));
}

void TabContentView::exchangePane(PaneView* leaving, PaneView* arriving) {
    TermMux::WorkspacePane* out = &leaving->model();
    if (!model_->tree().contains(out)) return;
    releasePane(leaving);
    const bool wasFocused = model_->focused() == out;
    model_->tree().replace(out, &arriving->model());
    views_.erase(out);
    placeNewPane(arriving);
    if (wasFocused) model_->releaseFocus(out);
}

}  // namespace Ombry
