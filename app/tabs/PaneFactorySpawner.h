// The tab's spawner over its services' pane factory (looked up at each spawn): the factory builds
// each pane with its view (session, surface, pane view); without a factory, or when it builds
// nothing, the spawn throws TabContentView's noPaneBuilder. It
// answers the workspace pane to the tab model and keeps the view until the tab shows the pane
// (take()). Views never taken go with the spawner. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <unordered_map>

#include "TermMux/workspace/PaneSpawner.h"

namespace Ombry {

class PaneView;
class TabServices;

class PaneFactorySpawner final : public TermMux::PaneSpawner {
  public:
    explicit PaneFactorySpawner(const TabServices& services) : services_(services) {}
    ~PaneFactorySpawner() override;
    PaneFactorySpawner(const PaneFactorySpawner&) = delete;
    PaneFactorySpawner& operator=(const PaneFactorySpawner&) = delete;

    std::shared_ptr<TermMux::WorkspacePane> spawn(
        const TermMux::PaneLaunchRequest& request) override;
    // The view built with the pane; null when none is waiting.
    PaneView* take(const TermMux::WorkspacePane& pane);

  private:
    const TabServices& services_;
    std::unordered_map<const TermMux::WorkspacePane*, QPointer<PaneView>> waiting_;
};

}  // namespace Ombry
