// The reconnection's clock is the workspace's; the application's runs on the main loop.
#pragma once

#include <memory>

#include "TermMux/workspace/ReconnectClock.h"

namespace Ombry {

using TermMux::ReconnectClock;

// The main loop's timers.
std::shared_ptr<ReconnectClock> mainLoopReconnectClock();

}  // namespace Ombry
