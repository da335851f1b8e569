#include "app/remote/RemotePanes.h"

#include <memory>

#include "app/agent/TerminalMCPController.h"
#include "app/agent/TerminalMCPProposals.h"
#include "app/attention/AttentionCenter.h"
#include "app/pane/PaneEffects.h"
#include "app/remote/ReconnectSupervisor.h"

namespace Ombry {

namespace {

class ReconnectCleanup final : public PaneCleanup {
  public:
    explicit ReconnectCleanup(ReconnectSupervisor& supervisor) : supervisor_(supervisor) {}
    void revokeShare(PaneView& pane) override { TerminalMCPController::revokeShare(pane); }
    void closeProposal(PaneView& pane) override { TerminalMCPProposals::closeProposal(pane); }
    void cancelReconnect(PaneView& pane) override { supervisor_.cancel(pane); }

  private:
    ReconnectSupervisor& supervisor_;
};

}  // namespace

void installRemotePanes(PaneEffects& effects, ReconnectSupervisor& supervisor) {
    effects.reconnectTakesExit = [&supervisor](PaneView& pane, int code, double elapsed) {
        return supervisor.paneExited(pane, code, elapsed);
    };
}

std::shared_ptr<PaneCleanup> remotePaneCleanup(ReconnectSupervisor& supervisor) {
    return std::make_shared<ReconnectCleanup>(supervisor);
}

}  // namespace Ombry
