// The application's pane spawner: each request's launch decided from the context read at that
// moment (settings, environment, profile, services: the caller's), then the session made from
// the launch, in a workspace pane that carries the launch's warning for the user.
#pragma once

#include <functional>
#include <memory>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/PaneSession.h"
#include "TermMux/workspace/PaneSpawner.h"

namespace TermMux {

class LaunchingPaneSpawner final : public PaneSpawner {
  public:
    using ContextSource = std::function<PaneLaunchContext()>;
    // Makes the session that runs the launch (its program not started); may throw.
    using SessionMaker =
        std::function<std::shared_ptr<PaneSession>(PaneLaunch launch, const PaneLaunchRequest&)>;

    LaunchingPaneSpawner(ContextSource context, SessionMaker makeSession)
        : context_(std::move(context)), makeSession_(std::move(makeSession)) {}

    std::shared_ptr<WorkspacePane> spawn(const PaneLaunchRequest& request) override;

  private:
    ContextSource context_;
    SessionMaker makeSession_;
};

}  // namespace TermMux
