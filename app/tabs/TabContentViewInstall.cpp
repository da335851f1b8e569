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
        endEditorSplit(old);
        if (const auto* services = attention()) {
            services->center.forgetPane(*old, false);
            services->progress.remove(old);
        }
        removeChrome(old);
        model_->releaseFocus(&old->model());
        endPane(old);  // its program ends
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    model_->tree().replaceRoot(
        shape.map([](PaneView* pane) -> TermMux::WorkspacePane* { return &pane->model(); }));
    for (PaneView* pane : incoming)
        if (pane->parentWidget() != this) placeNewPane(pane);
    model_->history().clear();
    templateSpawned_.clear();
    if (!model_->focused()) model_->focus(&incoming.front()->model());
    layoutPanes();
    refreshPaneChrome();
}

}  // namespace Ombry
