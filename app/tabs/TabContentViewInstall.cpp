// TabContentView: a whole new tree of panes built outside the tab (saved layouts).
#include <algorithm>

#include "app/attention/AttentionCenter.h"
#include "app/attention/DockProgress.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

void TabContentView::installShape(const LayoutSnapshot& shape) {
    const std::vector<PaneView*> incoming = shape.leaves();
    const auto stays = [&](PaneView* pane) {
        return std::find(incoming.begin(), incoming.end(), pane) != incoming.end();
    };
    zoomed_ = nullptr;
    for (PaneView* old : tree_.panes()) {
        if (stays(old)) continue;
        endEditorSplit(old);
        AttentionCenter::shared().forgetPane(*old, false);
        DockProgress::shared().remove(old);
        old->session().terminate();
        removeChrome(old);
        if (focused_ == old) focused_ = nullptr;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    tree_.replaceRoot(shape);
    for (PaneView* pane : incoming)
        if (pane->parentWidget() != this) placeNewPane(pane);
    layoutHistory_.clear();
    templateSpawned_.clear();
    if (!focused_) {
        focused_ = incoming.front();
        ++focusRevision_;
    }
    layoutPanes();
    refreshPaneChrome();
}

}  // namespace Ombry
