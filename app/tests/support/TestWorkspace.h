// The workspace that holds the tabs a test makes, as the composition root's holds the
// application's. Never destroyed: a tab a test leaves open never outlives it.
#pragma once

#include "TermMux/workspace/Workspace.h"
#include "app/tabs/QtMainThreadPost.h"

namespace Ombry::Testing {

inline TermMux::Workspace& testWorkspace() {
    static auto* workspace = new TermMux::Workspace(qtMainThreadPost());
    return *workspace;
}

}  // namespace Ombry::Testing
