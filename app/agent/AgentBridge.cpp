// The agent bridge's broker, made on first use, and the grants its handlers reach.
#include "app/agent/AgentBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "app/session/PaneEffects.h"

namespace Ombry {
namespace {

using OmbryLibrary::TerminalMCPBroker;

// Queued onto the Qt main thread; dropped when no application runs.
void onMainQueue(std::function<void()> work) {
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

}  // namespace

// The members are built in header order, so activity_ and ui_ exist before the two grants that
// receive them. The proposals' callback reads lock_, tried_ and broker_, which are declared later,
// so it must not be called until construction has finished.
AgentBridge::AgentBridge(const EditorServer& editor, TerminalMCPSecureState& secureState,
                         AgentBridgeUI ui)
    : secureState_(secureState),
      ui_(std::move(ui)),
      share_(editor, activity_, secureState, ui_),
      proposals_([this] { return broker() != nullptr; }, activity_, secureState, ui_) {}

AgentBridge::~AgentBridge() {
    stopBroker();
}

std::shared_ptr<TerminalMCPBroker> AgentBridge::broker() {
    std::lock_guard guard(lock_);
    // The lock stays held while the broker is made, so callers racing for the first use wait and
    // get the same result. Setting tried_ first makes a failure stick: later calls answer null
    // without another attempt.
    if (!tried_) {
        tried_ = true;
        // Both handlers test this pointer before touching a grant. It clears itself when lifetime_
        // is destroyed, ahead of the grants, because lifetime_ is the last member declared.
        const QPointer<QObject> alive(&lifetime_);
        try {
            broker_ = TerminalMCPBroker::make(
                activity_, onMainQueue,
                [this, alive](const std::string& token, const std::string& command) {
                    return alive && proposals_.receive(token, command);
                },
                [this, alive](const std::string& token)
                    -> std::optional<OmbryLibrary::TerminalMCPDelivery> {
                    if (!alive) return std::nullopt;
                    return share_.deliver(token);
                });
        } catch (const TerminalMCPBroker::Failure&) {
            broker_ = nullptr;  // unavailable until the next stop
        }
    }
    return broker_;
}

std::optional<std::string> AgentBridge::socketPath() {
    if (auto made = broker()) return made->socketPath();
    return std::nullopt;
}

void AgentBridge::stopBroker() {
    // The pointer leaves under the lock but the broker is stopped after its release, so a slow
    // stop does not hold up broker(). A second call finds null and does nothing.
    std::shared_ptr<TerminalMCPBroker> stopped;
    {
        std::lock_guard guard(lock_);
        stopped = std::move(broker_);
        tried_ = false;
    }
    if (stopped) stopped->stop();
}

void AgentBridge::revokeAllGrants() {
    share_.revokeShare(true);
    proposals_.closeActive();
}

void AgentBridge::installPaneEffects(PaneEffects& effects, OpenPanes& panes) {
    effects.shareLastOutputWithAgent = [this, &panes](PaneControls& pane) {
        share_.shareLastOutput(pane, panes);
    };
    effects.revokeAgentShare = [this](PaneControls& pane) {
        share_.revokeShare(pane);
        proposals_.closeProposal(pane);
    };
    effects.revokeAgentShareOfCommand =
        [this](PaneControls& pane, const TermSession::CommandLog::Clock::time_point& started) {
            share_.revokeShare(pane, started);
        };
}

}  // namespace Ombry
