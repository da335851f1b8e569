// The reconnection's clock on the application's main loop.
#pragma once

#include <memory>

#include "TermMux/workspace/ReconnectClock.h"

namespace Ombry {

// A clock on the main loop's timers, for its owner alone (it keeps no state of its own: each
// timer it schedules is the event loop's).
std::shared_ptr<TermMux::ReconnectClock> mainLoopReconnectClock();

}  // namespace Ombry
