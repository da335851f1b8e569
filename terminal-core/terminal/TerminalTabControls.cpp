// Tab-stop clearing and resetting for control sequences.
#include "terminal/Terminal.h"

namespace zaririrovi {

void Terminal::resetTabStops() noexcept { tabstops.resetToDefault(); }

void Terminal::clearTabStopAtCursor() noexcept { tabstops.unset(screen().cursor().x); }

void Terminal::clearAllTabStops() noexcept { tabstops.clearAll(); }

}  // namespace zaririrovi
