// Panes from the services' factory, their views kept for the tab.
#include "app/tabs/PaneFactorySpawner.h"

#include "app/pane/PaneView.h"
#include "app/tabs/TabServices.h"

namespace Ombry {

// Keeps each view from spawn() to take() under its workspace pane's address. Taking one removes
// its entry, so the destructor deletes just the unclaimed views; one already destroyed reads as
// null, which delete ignores.
PaneFactorySpawner::~PaneFactorySpawner() {
    for (auto& [pane, view] : waiting_) delete view.data();
}

std::shared_ptr<TermMux::WorkspacePane> PaneFactorySpawner::spawn(
    const TermMux::PaneLaunchRequest& request) {
    PaneView* view = services_.makePane(request);
    auto pane = view->handOverModel();
    waiting_[pane.get()] = view;
    return pane;
}

PaneView* PaneFactorySpawner::take(const TermMux::WorkspacePane& pane) {
    auto found = waiting_.extract(&pane);
    return found.empty() ? nullptr : found.mapped().data();
}

}  // namespace Ombry
