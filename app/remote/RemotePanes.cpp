#include "app/remote/RemotePanes.h"

#include "app/pane/PaneEffects.h"
#include "app/pane/PaneView.h"
#include "app/remote/ReconnectSupervisor.h"

namespace Ombry {

void installRemotePanes(PaneEffects& effects, ReconnectSupervisor& supervisor) {
    effects.reconnectTakesExit = [&supervisor](PaneView& pane, int code, double elapsed) {
        return supervisor.paneExited(pane, code, elapsed);
    };
}

}  // namespace Ombry
