// Installs what remote panes add to every pane: automatic reconnection when a remote pane's
// program ends, by the given supervisor (the production paste question is installed on each
// pane as it is built). Main thread. The clean-up of a pane that leaves, which cancels its
// reconnection, is the composition root's (ApplicationPaneCleanup.h), which keeps the supervisor
// until the attention center has gone.
#pragma once

namespace Ombry {

struct PaneEffects;
class ReconnectSupervisor;

void installRemotePanes(PaneEffects& effects, ReconnectSupervisor& supervisor);

}  // namespace Ombry
