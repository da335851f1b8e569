// A pane from its launch and its session.
#include "TermMux/launch/LaunchingPaneSpawner.h"

#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

// Reads the context afresh for each request, so a changed setting reaches the next pane.
std::shared_ptr<WorkspacePane> LaunchingPaneSpawner::spawn(const PaneLaunchRequest& request) {
    PaneLaunch launch = makePaneLaunch(request, context_());
    // Taken out first, because the next line moves the launch into the session maker.
    std::optional<std::string> warning = launch.shellWarning;
    auto pane = std::make_shared<WorkspacePane>(makeSession_(std::move(launch), request));
    if (warning) pane->launchWarning = std::move(*warning);
    return pane;
}

}  // namespace TermMux
