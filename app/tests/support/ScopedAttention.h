// A test's own attention services, made in the order the application's root makes them (the
// launcher's progress, sending nowhere unless told, the flagged panes, the agents' board and the
// attention center with a leaving pane's clean-up through an agent bridge, over an editor server
// that never listens, and a reconnection supervisor of its own), handed to
// the tabs while it lives (the tabs get back what they had before) and to the hooks of the pane
// effects it integrates.
#pragma once

#include <memory>

#include "app/attention/AttentionCenter.h"
#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/DesktopIntegration.h"
#include "app/entry/ApplicationPaneCleanup.h"
#include "app/remote/ReconnectSupervisor.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneSessionServices.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry::Testing {

class ScopedAttention final {
  public:
    explicit ScopedAttention(DockProgress::Send send = {})
        : progress(std::move(send)), previous_(Ombry::Testing::testTabServices().attention()) {
        center.setCleanup(applicationPaneCleanup(sessionServices.bridge, supervisor));
        Ombry::Testing::testTabServices().setAttention(services_.get());
    }
    ~ScopedAttention() { Ombry::Testing::testTabServices().setAttention(previous_); }
    ScopedAttention(const ScopedAttention&) = delete;
    ScopedAttention& operator=(const ScopedAttention&) = delete;

    // The pane hooks of these services, in the effects the test's panes are handed.
    void integrate(PaneEffects& effects) { installDesktopIntegration(effects, services_); }

    PaneSessionServices sessionServices;
    ReconnectSupervisor supervisor;
    DockProgress progress;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    PaneAttention panes{progress, openPanes};
    AgentHub agents{panes};
    AttentionCenter center{panes, progress, agents.board()};

  private:
    const AttentionServices* previous_;
    std::shared_ptr<const AttentionServices> services_ = std::make_shared<const AttentionServices>(
        AttentionServices{center, panes, progress, agents});
};

}  // namespace Ombry::Testing
