// How the tests' tab services make panes: the launching spawner in a launch context of the test's
// own (an OmbrySession per pane), or a spawner of the test's own sessions (a stub, a bash of its
// own); each pane then shown in a view over a bare widget or over the terminal surface, given
// whatever the test installs in it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "TermMux/launch/LaunchingPaneSpawner.h"
#include "TermMux/workspace/WorkspacePane.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestWorkspace.h"

namespace Ombry::Testing {

using SessionSource =
    std::function<std::shared_ptr<TermMux::PaneSession>(const TermMux::PaneLaunchRequest&)>;
using ViewExtras = std::function<void(PaneView& pane)>;

// Each request's session from the test's source, in a workspace pane of its own.
class TestSessionSpawner final : public TermMux::PaneSpawner {
  public:
    explicit TestSessionSpawner(SessionSource sessions) : sessions_(std::move(sessions)) {}
    std::shared_ptr<TermMux::WorkspacePane> spawn(
        const TermMux::PaneLaunchRequest& request) override {
        return std::make_shared<TermMux::WorkspacePane>(sessions_(request));
    }

  private:
    SessionSource sessions_;
};

// Views whose surface is a bare widget.
inline TabServices::ViewMaker plainViews(ViewExtras extras = {}) {
    return [extras](const std::shared_ptr<TermMux::WorkspacePane>& made) {
        auto* pane = new PaneView(made, new QWidget);
        if (extras) extras(*pane);
        return pane;
    };
}

// Views that draw the pane's OmbrySession on the terminal surface.
inline TabServices::ViewMaker surfaceViews(ViewExtras extras = {}) {
    return [extras](const std::shared_ptr<TermMux::WorkspacePane>& made) {
        auto session = std::static_pointer_cast<OmbrySession>(made->sharedSession());
        auto* pane = new PaneView(made, new PaneSurfaceView(session));
        if (extras) extras(*pane);
        return pane;
    };
}

// The session of each launch, its finished commands sent to the history through the recorder, its
// output records stamped with the secure state (null: each its own, off).
inline TermMux::LaunchingPaneSpawner::SessionMaker ombrySessions(
    ApplicationHistoryFeed::Recorder history = {},
    std::shared_ptr<const TerminalMCPSecureState> secureState = nullptr) {
    return [history, secureState](
               TermMux::PaneLaunch launch,
               const TermMux::PaneLaunchRequest& request) -> std::shared_ptr<TermMux::PaneSession> {
        return OmbrySession::make(std::move(launch), request, history, secureState);
    };
}

// The tests' tab services make panes of the sessions the source makes.
inline void useSessionPanes(SessionSource sessions, TabServices::ViewMaker views = plainViews()) {
    testTabServices().setPaneMaking(std::make_shared<TestSessionSpawner>(std::move(sessions)),
                                    std::move(views));
}

// The tests' tab services make panes with the launching spawner, each launch decided in the
// context the source gives at that moment.
inline void useLaunchedPanes(
    TermMux::LaunchingPaneSpawner::ContextSource context,
    TabServices::ViewMaker views = plainViews(),
    TermMux::LaunchingPaneSpawner::SessionMaker sessions = ombrySessions()) {
    testTabServices().setPaneMaking(
        std::make_shared<TermMux::LaunchingPaneSpawner>(std::move(context), std::move(sessions)),
        std::move(views));
}

// The same in one fixed context.
inline void useLaunchedPanes(
    const TermMux::PaneLaunchContext& context, TabServices::ViewMaker views = plainViews(),
    TermMux::LaunchingPaneSpawner::SessionMaker sessions = ombrySessions()) {
    useLaunchedPanes([context] { return context; }, std::move(views), std::move(sessions));
}

// Every view from now on fails as a pane's does without OpenGL; panes are spawned as before (a
// stub's when none were).
inline void failPaneViews(TabContentView::FailureCase failure) {
    auto& services = testTabServices();
    auto spawner = services.paneSpawner();
    if (!spawner)
        spawner = std::make_shared<TestSessionSpawner>(
            [](const TermMux::PaneLaunchRequest&) { return std::make_shared<StubPaneSession>(); });
    services.setPaneMaking(std::move(spawner),
                           [failure](const std::shared_ptr<TermMux::WorkspacePane>&) -> PaneView* {
                               throw TabContentView::Failure(failure);
                           });
}

}  // namespace Ombry::Testing
