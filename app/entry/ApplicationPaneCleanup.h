// What the application releases for a pane that leaves, over the features that keep something
// per pane: the agent bridge's output share, a pending agent command proposal and the remote
// pane's scheduled reconnection. The composition root hands it to the attention center, which
// runs it; the agent bridge and the supervisor must outlive the center.
#pragma once

#include <memory>

#include "app/agent/AgentBridge.h"
#include "app/attention/AttentionCenter.h"
#include "app/remote/ReconnectSupervisor.h"

namespace Ombry {

class ApplicationPaneCleanup final : public PaneCleanup {
  public:
    ApplicationPaneCleanup(AgentBridge& bridge, ReconnectSupervisor& supervisor)
        : bridge_(bridge), supervisor_(supervisor) {}
    void revokeShare(PaneControls& pane) override { bridge_.share().revokeShare(pane); }
    void closeProposal(PaneControls& pane) override { bridge_.proposals().closeProposal(pane); }
    void cancelReconnect(PaneControls& pane) override { supervisor_.cancel(pane); }

  private:
    AgentBridge& bridge_;
    ReconnectSupervisor& supervisor_;
};

inline std::shared_ptr<PaneCleanup> applicationPaneCleanup(AgentBridge& bridge,
                                                           ReconnectSupervisor& supervisor) {
    return std::make_shared<ApplicationPaneCleanup>(bridge, supervisor);
}

}  // namespace Ombry
