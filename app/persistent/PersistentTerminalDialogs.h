// The persistent terminals' Qt side: application-modal alerts, the reconnect chooser, windows,
// and the main thread's queue.
#pragma once

#include <memory>

#include "TermMux/persistent/PersistentTerminalPorts.h"

namespace Ombry::PersistentTerminal {

std::shared_ptr<TermMux::PersistentTerminal::Interface> qtInterface();

}  // namespace Ombry::PersistentTerminal
