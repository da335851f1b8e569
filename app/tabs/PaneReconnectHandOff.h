// Whether a remote pane's reconnection takes its program's end, as the pane effects of the view
// that shows the pane say (the reconnection supervisor's, through the pane factory). The
// composition root hands it to its workspace; a test's workspace gets it the same way.
#pragma once

#include "TermMux/workspace/TabModel.h"

namespace TermMux {
class Workspace;
}

namespace Ombry {

// Asks of the view that shows the pane in the workspace (none: the reconnection takes nothing);
// the workspace outlives the hand-off's use.
TermMux::TabModel::ReconnectHandOff reconnectionThroughPaneEffects(
    const TermMux::Workspace& workspace);

}  // namespace Ombry
