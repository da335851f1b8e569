// Opens launch requests in terminal windows (PaneOpening): a tab added to a window, or a window of
// its own handed to the application's window registry once the delegate gives it one.
#pragma once

#include "app/session/PaneOpening.h"

namespace TermMux {
class Workspace;
}

namespace Ombry {

class TabServices;
class TerminalWindowRegistry;

class TerminalWindowOpening final : public PaneOpening {
  public:
    // The windows it opens are tabs of the workspace, made on the tab services.
    TerminalWindowOpening(TabServices& tabs, TermMux::Workspace& workspace)
        : tabs_(tabs), workspace_(workspace) {}

    // The registry a new window is handed to; none before launching has finished.
    void setRegistry(TerminalWindowRegistry* windows) { windows_ = windows; }

    PaneControls* openInTab(TabbedWindow& window,
                            const TermMux::PaneLaunchRequest& request) override;
    PaneControls* openInWindow(const TermMux::PaneLaunchRequest& request) override;
    PaneControls* openInWindowIf(const TermMux::PaneLaunchRequest& request,
                                 const Admission& admit) override;

  private:
    TabServices& tabs_;
    TermMux::Workspace& workspace_;
    TerminalWindowRegistry* windows_ = nullptr;
};

}  // namespace Ombry
