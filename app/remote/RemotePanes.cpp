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
    void revokeShare(PaneView& pane) override { TerminalMCPController::revokeShare(pane); }
    void closeProposal(PaneView& pane) override { TerminalMCPProposals::closeProposal(pane); }
    void cancelReconnect(PaneView& pane) override { ReconnectSupervisor::shared().cancel(pane); }
};

}  // namespace

void installRemotePanes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    PaneEffects::shared().reconnectTakesExit = [](PaneView& pane, int code, double elapsed) {
        return ReconnectSupervisor::shared().paneExited(pane, code, elapsed);
    };
}

std::shared_ptr<PaneCleanup> remotePaneCleanup() {
    return std::make_shared<ReconnectCleanup>();
}

}  // namespace Ombry
