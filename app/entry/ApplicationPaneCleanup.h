// What the application releases for a pane that leaves, over the features that keep something
// per pane: the agent bridge's output share, a pending agent command proposal and the remote
// pane's scheduled reconnection. The composition root hands it to the attention center, which
// runs it; the supervisor must outlive the center.
#pragma once

#include <memory>

#include "app/agent/TerminalMCPController.h"
#include "app/agent/TerminalMCPProposals.h"
#include "app/attention/AttentionCenter.h"
#include "app/remote/ReconnectSupervisor.h"

namespace Ombry {

class ApplicationPaneCleanup final : public PaneCleanup {
  public:
    explicit ApplicationPaneCleanup(ReconnectSupervisor& supervisor) : supervisor_(supervisor) {}
    void revokeShare(PaneControls& pane) override { TerminalMCPController::revokeShare(pane); }
    void closeProposal(PaneControls& pane) override { TerminalMCPProposals::closeProposal(pane); }
    void cancelReconnect(PaneControls& pane) override { supervisor_.cancel(pane); }

  private:
    ReconnectSupervisor& supervisor_;
};

inline std::shared_ptr<PaneCleanup> applicationPaneCleanup(ReconnectSupervisor& supervisor) {
    return std::make_shared<ApplicationPaneCleanup>(supervisor);
}

}  // namespace Ombry
