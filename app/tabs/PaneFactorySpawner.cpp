// Panes from the installed factory, their views kept for the tab.
#include "app/tabs/PaneFactorySpawner.h"

#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

PaneFactorySpawner::~PaneFactorySpawner() {
    for (auto& [pane, view] : waiting_) delete view.data();
}

std::shared_ptr<TermMux::WorkspacePane> PaneFactorySpawner::spawn(
    const TermMux::PaneLaunchRequest& request) {
    const auto& factory = TabContentView::paneFactory();
    if (!factory) throw TabContentView::Failure(TabContentView::Failure::Case::noPaneBuilder);
    PaneView* view = factory(request);
    if (!view) throw TabContentView::Failure(TabContentView::Failure::Case::noPaneBuilder);
    auto pane = view->handOverModel();
    waiting_[pane.get()] = view;
    return pane;
}

PaneView* PaneFactorySpawner::take(const TermMux::WorkspacePane& pane) {
    auto found = waiting_.extract(&pane);
    return found.empty() ? nullptr : found.mapped().data();
}

}  // namespace Ombry
