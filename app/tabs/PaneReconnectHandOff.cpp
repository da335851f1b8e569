// The reconnection's hand-off through the pane effects of the pane's view.
#include "app/tabs/PaneReconnectHandOff.h"

#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabPaneViews.h"

namespace Ombry {

// Builds a callback that looks up the pane's view and its effects at each call, so it follows a
// pane to another view. A missing view, effects object or reconnectTakesExit handler answers
// false.
TermMux::TabModel::ReconnectHandOff reconnectionThroughPaneEffects(
    const TermMux::Workspace& workspace) {
    return [&workspace](TermMux::WorkspacePane& pane, int code, double elapsed) {
        PaneView* view = TabPaneViews::viewShowing(workspace, &pane);
        const auto effects = view ? PaneEffects::of(*view) : nullptr;
        return effects && effects->reconnectTakesExit &&
               effects->reconnectTakesExit(*view, code, elapsed);
    };
}

}  // namespace Ombry
