// A tab rearranged by saved layouts: a whole new tree of panes built outside the tab takes it over.
#include <algorithm>

#include "app/attention/AttentionCenter.h"
#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabRearranger.h"

namespace Ombry {

void TabRearranger::installShape(const OmbryLibrary::LayoutShape<PaneView*>& shape) {
    const std::vector<PaneView*> incoming = shape.leaves();
    const auto stays = [&](PaneView* pane) {
        return std::find(incoming.begin(), incoming.end(), pane) != incoming.end();
    };
    tab_.model_->leaveZoom();
    for (PaneView* old : tab_.panes()) {
        if (stays(old)) continue;
        if (const auto* services = tab_.services_.attention()) {
            services->center.forgetPane(*old, false);
            services->progress.remove(old);
        }
        tab_.removeChrome(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The old panes' programs end (their editor splits complete); the views of panes from
    // elsewhere hand theirs over next.
    tab_.model_->restore(
        shape.map([](PaneView* pane) -> TermMux::WorkspacePane* { return &pane->model(); }));
    for (PaneView* pane : incoming)
        if (pane->parentWidget() != &tab_) tab_.placeNewPane(pane);
    tab_.layoutChanges_.forgetSpawnedPanes();
    tab_.layoutPanes();
    tab_.refreshPaneChrome();
}

}  // namespace Ombry
