// The workspace that holds the tabs a test makes, as the composition root's holds the
// application's, and the tab services they are made on, whose pane making the test (or its
// support: useBashPanes(), useEnginePanes(), ...) sets. Never destroyed: a tab a test leaves open
// never outlives them.
#pragma once

#include "TermMux/workspace/Workspace.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tabs/TabServices.h"

namespace Ombry::Testing {

inline TermMux::Workspace& testWorkspace() {
    static auto* workspace = new TermMux::Workspace(qtMainThreadPost());
    return *workspace;
}

inline TabServices& testTabServices() {
    static auto* services = new TabServices;
    return *services;
}

}  // namespace Ombry::Testing
