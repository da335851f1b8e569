/*
 * Points the reconnectTakesExit hook at the supervisor, which is captured by reference and must
 * outlive the installed function.
 */
#include "app/remote/RemotePanes.h"

#include "app/remote/ReconnectSupervisor.h"
#include "app/session/PaneEffects.h"

namespace Ombry {

void installRemotePanes(PaneEffects& effects, ReconnectSupervisor& supervisor) {
    effects.reconnectTakesExit = [&supervisor](PaneControls& pane, int code, double elapsed) {
        return supervisor.paneExited(pane, code, elapsed);
    };
}

}  // namespace Ombry
