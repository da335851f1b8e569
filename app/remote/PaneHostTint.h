// A pane's host environment and its tint: the environment of the pane's own SSH target (its
// launch plan, else its saved profile), else that of the host its output last reported, looked
// up in a table of saved profiles and ssh configuration rebuilt at most every 30 seconds, off
// the main thread: until a new table arrives the last one answers (none before the first), and
// its arrival refreshes every pane's tint. Main thread only.
#pragma once

#include <string_view>

#include "OmbryLibrary/ssh/HostEnvironment.h"

namespace Ombry {

class PaneControls;

// The environment recorded for a host name seen in a working-directory report.
OmbryLibrary::HostEnvironment remoteHostEnvironment(std::string_view host);
OmbryLibrary::HostEnvironment hostEnvironment(PaneControls& pane);
// Adds, updates or removes the pane's tint overlay, and has its tab's badge redrawn.
void refreshHostTint(PaneControls& pane);

}  // namespace Ombry
