// The application's agent bridge: its broker, made on first use (the first local pane) with the
// bridge's activity log and the Qt main thread as its main queue, whose reads go to the output
// share and whose drafts go to the proposal window, and the share's and the proposal window's
// grants. The composition root owns it; the broker's handlers reach the grants through it and
// answer nothing once it went. A broker whose set-up failed is not tried again until stopBroker();
// after that the next use makes a new one, so no pane is given the socket of a stopped broker.
// Going, it stops its broker. The editor server, whose token the share masks, and the secure
// keyboard entry state its grants are stamped with must outlive it. Its grants keep time and ask
// the user through its UI (the desktop's unless one is handed in).
#pragma once

#include <QObject>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "app/agent/AgentBridgeUI.h"
#include "app/agent/TerminalMCPController.h"
#include "app/agent/TerminalMCPProposals.h"

namespace Ombry {

class EditorServer;
class OpenPanes;
struct PaneEffects;

class AgentBridge final {
  public:
    AgentBridge(const EditorServer& editor, TerminalMCPSecureState& secureState,
                AgentBridgeUI ui = {});
    ~AgentBridge();
    AgentBridge(const AgentBridge&) = delete;
    AgentBridge& operator=(const AgentBridge&) = delete;

    // What agents asked for and how it ended, for the activity panel.
    OmbryLibrary::TerminalMCPActivity& activity() { return activity_; }
    const OmbryLibrary::TerminalMCPActivity& activity() const { return activity_; }
    TerminalMCPController& share() { return share_; }
    TerminalMCPProposals& proposals() { return proposals_; }
    // The stamp its grants are taken and checked with; the secure keyboard entry switch updates
    // it (SecureKeyboardEntry::connectAgentBridge).
    TerminalMCPSecureState& secureState() { return secureState_; }

    // The broker; null when it is unavailable.
    std::shared_ptr<OmbryLibrary::TerminalMCPBroker> broker();
    // Its socket path; none when unavailable.
    std::optional<std::string> socketPath();
    // Stops the broker when one was made and forgets it; safe to call more than once.
    void stopBroker();

    // The share grant and the proposal window.
    void revokeAllGrants();
    // Fills the pane effects with the pane's share action among the panes, and with the share's
    // and the proposal window's revocations on clear, private toggle, window close, hide and
    // exclude (the secure keyboard entry switch reaches them through
    // SecureKeyboardEntry::connectAgentBridge). The bridge and the panes must outlive the effects.
    void installPaneEffects(PaneEffects& effects, OpenPanes& panes);

  private:
    TerminalMCPSecureState& secureState_;
    const AgentBridgeUI ui_;
    OmbryLibrary::TerminalMCPActivity activity_;
    TerminalMCPController share_;
    TerminalMCPProposals proposals_;
    std::mutex lock_;
    bool tried_ = false;  // made, or failed to be made, since the last stop
    std::shared_ptr<OmbryLibrary::TerminalMCPBroker> broker_;
    // Goes first: a decision the broker queued runs against nothing once the bridge is going.
    QObject lifetime_;
};

}  // namespace Ombry
