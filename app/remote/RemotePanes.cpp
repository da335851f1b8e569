#include "app/remote/RemotePanes.h"

#include <memory>

#include "app/agent/TerminalMCPController.h"
#include "app/agent/TerminalMCPProposals.h"
#include "app/attention/AttentionCenter.h"
#include "app/pane/PaneEffects.h"
#include "app/remote/ReconnectSupervisor.h"

namespace Ombry {

namespace {

// A pane that leaves drops its scheduled reconnection, its agent output share and its proposal
// window's grant.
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
    AttentionCenter::shared().setCleanup(std::make_shared<ReconnectCleanup>(supervisor));
}

void withdrawRemotePanes() {
    AttentionCenter::shared().setCleanup(std::make_shared<PaneCleanup>());
}

}  // namespace Ombry
