// A pane's host environment and its tint: the environment of the pane's own SSH target (its
// launch plan, else its saved profile), else that of the host its output last reported, looked
// up in the host environments of the pane's effects (the composition root's; none without them).
// Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "OmbryLibrary/ssh/HostEnvironment.h"

namespace Ombry {

class OpenPanes;
class PaneControls;

// The host environments of the saved profiles and the ssh configuration, from a table rebuilt
// at most every 30 seconds, off the main thread: until a new table arrives the last one answers
// (none before the first), and its arrival refreshes the tint of every open pane. A table that
// arrives after its owner went changes nothing. Main thread only.
class HostEnvironments final {
  public:
    // The open panes outlive it.
    explicit HostEnvironments(const OpenPanes& panes);
    ~HostEnvironments();
    HostEnvironments(const HostEnvironments&) = delete;
    HostEnvironments& operator=(const HostEnvironments&) = delete;

    // The environment recorded for a host name seen in a working-directory report.
    OmbryLibrary::HostEnvironment environment(std::string_view host);

  private:
    struct Cached;
    // Shared with the build in flight, which holds it weakly.
    std::shared_ptr<Cached> cached_;
};

OmbryLibrary::HostEnvironment hostEnvironment(PaneControls& pane);
// Adds, updates or removes the pane's tint overlay, and has its tab's badge redrawn.
void refreshHostTint(PaneControls& pane);

}  // namespace Ombry
