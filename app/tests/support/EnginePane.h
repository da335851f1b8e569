// Test panes with the application's own per-pane session: a real bash on a pseudo-terminal
// whose output runs through the terminal engine, so escape sequences raise real host events.
// The surface is a plain widget: nothing is drawn, so the tests run offscreen.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "app/pane/PaneLaunchContext.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

namespace Ombry::Testing {

inline TermMux::PaneLaunchContext engineBashContext() {
    static QTemporaryDir home;
    const std::string folder = home.path().toStdString();
    auto context = shellContext(folder, "/bin/bash", false);
    applyApplicationLaunchRules(context);
    return context;
}

// Bash through the engine with shell integration, its home in the given folder.
inline TermMux::PaneLaunchContext integratedBashContext(const std::string& home) {
    auto context = shellContext(home);
    applyApplicationLaunchRules(context);
    return context;
}

// Makes the tests' tab services make these panes; every pane runs bash through the engine and is
// handed the effects (held weakly; none: its events and actions reach no other feature).
inline void useEnginePanes(std::weak_ptr<const PaneEffects> effects = {}) {
    useLaunchedPanes([] { return engineBashContext(); }, plainViews([effects](PaneView& pane) {
                         if (auto held = effects.lock()) PaneEffects::handTo(pane, held);
                     }));
}

inline OmbrySession& engineSessionOf(Ombry::PaneView* pane) {
    return static_cast<OmbrySession&>(pane->session());
}

}  // namespace Ombry::Testing
