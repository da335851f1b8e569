// TabContentView: a whole new tree of panes built outside the tab (saved layouts).
#include <algorithm>

#include "app/attention/AttentionCenter.h"
#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

void TabContentView::installShape(const LayoutSnapshot& shape) {
    const std::vector<PaneView*> incoming = shape.leaves();
    const auto stays = [&](PaneView* pane) {
        return std::find(incoming.begin(), incoming.end(), pane) != incoming.end();
    };
    model_->leaveZoom();
    for (PaneView* old : panes()) {
        if (stays(old)) continue;
        if (const auto* services = services_.attention()) {
            services->center.forgetPane(*old, false);
            services->progress.remove(old);
        }
        removeChrome(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The old panes' programs end (their editor splits complete); the views of panes from
    // elsewhere hand theirs over next.
    model_->restore(
        shape.map([](PaneView* pane) -> TermMux::WorkspacePane* { return &pane->model(); }));
    for (PaneView* pane : incoming)
        if (pane->parentWidget() != this) placeNewPane(pane);
    layoutChanges_.forgetSpawnedPanes();
    layoutPanes();
    refreshPaneChrome();
}

}  // namespace Ombry
