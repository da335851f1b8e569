// Connects the panes' events to the desktop: finished commands and program notifications go to
// the attention center and the agent hub. The hooks hold the services weakly: once their owner
// let them go, the hooks do nothing. Installed once per set of pane effects by the services'
// owner (a hook another feature set first keeps running before ours). Main thread.
#pragma once

#include <memory>

#include "app/attention/AttentionServices.h"

namespace Ombry {

struct PaneEffects;

void installDesktopIntegration(PaneEffects& effects,
                               std::weak_ptr<const AttentionServices> services);

}  // namespace Ombry
