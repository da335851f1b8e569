// Installs what remote panes add to every pane: automatic reconnection when a remote pane's
// program ends, by the given supervisor (the production paste question is installed on each
// pane as it is built). Main thread. The clean-up of a pane that leaves is handed to the
// attention center by the owner of both, which keeps the supervisor until the center has gone.
#pragma once

#include <memory>

namespace Ombry {

struct PaneEffects;
class PaneCleanup;
class ReconnectSupervisor;

void installRemotePanes(PaneEffects& effects, ReconnectSupervisor& supervisor);
// A pane that leaves drops its scheduled reconnection, its agent output share and its proposal
// window's grant.
std::shared_ptr<PaneCleanup> remotePaneCleanup(ReconnectSupervisor& supervisor);

}  // namespace Ombry
