// Installs what remote panes add to every pane: automatic reconnection when a remote pane's
// program ends (the production paste question is installed on each pane as it is built). Once
// per process, before the first pane; main thread. The clean-up of a pane that leaves is handed
// to the attention center by its owner.
#pragma once

#include <memory>

namespace Ombry {

class PaneCleanup;

void installRemotePanes();
// A pane that leaves drops its scheduled reconnection, its agent output share and its proposal
// window's grant.
std::shared_ptr<PaneCleanup> remotePaneCleanup();

}  // namespace Ombry
