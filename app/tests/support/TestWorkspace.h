// The workspace that holds the tabs a test makes, as the composition root's holds the
// application's (with its reconnection hand-off), and the tab services they are made on (the
// workspace's spawner), whose pane making the test (or its support: useBashPanes(),
// useEnginePanes(), ...) sets. Never destroyed: a tab a test leaves open never outlives them.
#pragma once

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneView.h"
#include "app/tabs/PaneReconnectHandOff.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tabs/TabServices.h"

namespace Ombry::Testing {

inline TabServices& testTabServices() {
    static auto* services = new TabServices;
    return *services;
}

inline TermMux::Workspace& testWorkspace() {
    static auto* workspace = [] {
        auto* made = new TermMux::Workspace(qtMainThreadPost(), &testTabServices());
        made->setReconnectHandOff(reconnectionThroughPaneEffects(*made));
        return made;
    }();
    return *workspace;
}

// A pane view in no tab, holding its workspace pane, made as the test services make panes.
inline PaneView* loosePane() {
    TabServices& services = testTabServices();
    return services.makeView(services.spawn(TermMux::PaneLaunchRequest{}));
}

}  // namespace Ombry::Testing
