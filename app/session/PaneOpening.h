// Opens a terminal pane from a launch request where a feature asks for it: a new tab of a
// terminal window, or a terminal window of its own. Implemented by the window layer and handed in
// by the composition root, so a feature opens panes without the window, tab or pane widgets.
// Main thread only.
#pragma once

#include <functional>

#include "TermMux/launch/PaneLaunch.h"
#include "app/session/PaneControls.h"

namespace Ombry {

class TabbedWindow;

class PaneOpening {
  public:
    virtual ~PaneOpening() = default;

    // A new tab holding the request, after the window's tab, made key with its pane focused (a
    // launch warning shows on it). Its pane; null when the request could not open (an alert said
    // why).
    virtual PaneControls* openInTab(TabbedWindow& window,
                                    const TermMux::PaneLaunchRequest& request) = 0;
    // A new terminal window holding the request, kept by the application, made key with its pane
    // focused. Its pane; null when the request could not open (an alert said why).
    virtual PaneControls* openInWindow(const TermMux::PaneLaunchRequest& request) = 0;
    // As openInWindow, but first asks admit with the new pane (null when the tab focuses none)
    // and its window while that is neither shown nor kept; a refused window closes unseen (null).
    using Admission = std::function<bool(PaneControls* pane, TabbedWindow& window)>;
    virtual PaneControls* openInWindowIf(const TermMux::PaneLaunchRequest& request,
                                         const Admission& admit) = 0;
};

}  // namespace Ombry
