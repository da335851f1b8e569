// The reconnection's clock on the application's main loop.
#pragma once

#include <memory>

#include "TermMux/workspace/ReconnectClock.h"

namespace Ombry {

// The main loop's timers.
std::shared_ptr<TermMux::ReconnectClock> mainLoopReconnectClock();

}  // namespace Ombry
