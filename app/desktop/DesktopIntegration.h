// Connects the panes' events to the desktop: finished commands and program notifications go to
// the attention center and the agent hub. The hooks hold the services weakly: once their owner
// let them go, the hooks do nothing. Installed by the services' owner (a hook another feature set
// first keeps running before ours). Main thread.
#pragma once

#include <memory>

#include "app/attention/AttentionServices.h"

namespace Ombry {

void installDesktopIntegration(std::weak_ptr<const AttentionServices> services);

}  // namespace Ombry
