// Installs what remote panes add to every pane: automatic reconnection when a remote pane's
// program ends, by the given supervisor, and the clean-up of a pane that leaves (its scheduled
// reconnection, its agent output share and its proposal window's grant); the production paste
// question is installed on each pane as it is built. The supervisor's owner withdraws the
// clean-up before the supervisor goes. Main thread.
#pragma once

namespace Ombry {

struct PaneEffects;
class ReconnectSupervisor;

void installRemotePanes(PaneEffects& effects, ReconnectSupervisor& supervisor);
// The attention center's clean-up again without the supervisor's part.
void withdrawRemotePanes();

}  // namespace Ombry
