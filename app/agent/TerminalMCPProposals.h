// The one agent proposal window of the agent bridge: a new terminal window whose shell holds a
// proposal token, through which a program may propose one command draft within two minutes. The
// user reviews the exact draft in a sheet and may copy it to the clipboard; it is never typed into
// a pane nor run. The grant closes on every pane, window, privacy or secure-input change, after
// its deadlines, and after one review. The agent bridge owns it and makes receive its broker's
// proposal handler; the grant keeps the open panes its window was opened among (the composition
// root closes every grant at shut-down, before those go). Its clock, timers and questions are the
// bridge's. The timers, sheet and pane watcher a grant leaves behind do nothing once the proposals
// went. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPProposalSlot.h"
#include "TermMux/workspace/SessionPrivacyState.h"
#include "app/agent/AgentBridgeUI.h"
#include "app/session/TerminalMCPSecureState.h"
#include "app/session/WeakPane.h"

class QAbstractButton;
class QMessageBox;

namespace Ombry {

class OpenPanes;
class PaneControls;
class PaneOpening;
class TabbedWindow;

class TerminalMCPProposals final {
  public:
    static constexpr std::chrono::seconds openWindowFor{120};
    static constexpr int windowWidth = 960;
    static constexpr int windowHeight = 600;

    struct Texts {
        static constexpr const char* alreadyActive = "One agent proposal window is already active.";
        static constexpr const char* unavailable = "Agent proposals are unavailable.";
        static constexpr const char* openMessage = "Open Agent Proposal Window?";
        static constexpr const char* openInformative =
            "Programs started in this window can propose one command draft within two minutes. "
            "Copying a draft requires your approval in Ombry.";
        static constexpr const char* cancel = "Cancel";
        static constexpr const char* openWindow = "Open Window";
        static constexpr const char* needsIntegration =
            "Agent proposals require a local shell with shell integration.";
        static constexpr const char* ready = "Agent proposal window is ready.";
        static constexpr const char* draftReady = "A command draft is ready for review.";
        static constexpr const char* reviewMessage = "Review Agent Command Draft";
        static constexpr const char* reviewInformative =
            "Copy this exact draft to the clipboard for your own use.";
        static constexpr const char* draftLabel = "Exact command draft";
        static constexpr const char* copyDraft = "Copy Draft";
        static constexpr const char* noDraft = "No command draft is ready for review.";
    };

    class Grant final {
      public:
        // Stamped with the secure state, which must outlive it; open for openWindowFor from
        // openedAt.
        Grant(PaneControls& source, TabbedWindow& window, std::string token, OpenPanes& panes,
              const TerminalMCPSecureState& secureState, AgentBridgeUI::Clock::time_point openedAt);
        bool isStillValid() const;

        WeakPane source;
        QPointer<TabbedWindow> window;
        OpenPanes& panes;
        const TerminalMCPSecureState& secureState;
        const std::string token;
        const TermMux::SessionPrivacyStamp privacy;
        const TerminalMCPSecureState::Stamp secure;
        OmbryLibrary::TerminalMCPProposalSlot slot;
        QPointer<QMessageBox> sheet;
    };

    // Whether the broker listens (asked, and the broker made, only when a window is to open).
    using BrokerCheck = std::function<bool()>;
    // Records its reviews in the activity log, stamps its grants with the secure state and asks
    // and times through the UI; all three must outlive it.
    TerminalMCPProposals(BrokerCheck brokerListens, OmbryLibrary::TerminalMCPActivity& activity,
                         const TerminalMCPSecureState& secureState, const AgentBridgeUI& ui)
        : brokerListens_(std::move(brokerListens)),
          activity_(activity),
          secureState_(secureState),
          ui_(ui) {}
    // A grant still open is closed.
    ~TerminalMCPProposals();
    TerminalMCPProposals(const TerminalMCPProposals&) = delete;
    TerminalMCPProposals& operator=(const TerminalMCPProposals&) = delete;

    // Asks, then opens the window through the opening once its pane holds the token.
    void openWindow(PaneOpening& opening, OpenPanes& panes);
    // The broker's proposal handler: whether the draft was queued for review.
    bool receive(const std::string& token, const std::string& command);
    // The draft as a sheet on the key terminal window.
    void reviewDraft(OpenPanes& panes);
    void completeReview(bool copy, const std::weak_ptr<Grant>& grant,
                        const QPointer<TabbedWindow>& window);
    void scheduleCheck(const std::shared_ptr<Grant>& grant, std::chrono::seconds after);
    void checkExpiry(const std::weak_ptr<Grant>& grant);
    void closeActive();
    // Closes the grant when it belongs to the pane.
    void closeProposal(PaneControls& pane);
    void paneDidMoveToWindow(PaneControls& pane);
    // A toast in the key terminal window's focused pane, else a modal alert.
    void report(OpenPanes& panes, const QString& message);

    const std::shared_ptr<Grant>& active() const { return active_; }

  private:
    bool activeIsOpen() const;
    void record(OmbryLibrary::TerminalMCPActivity::Outcome outcome);

    BrokerCheck brokerListens_;
    OmbryLibrary::TerminalMCPActivity& activity_;
    const TerminalMCPSecureState& secureState_;
    const AgentBridgeUI& ui_;
    std::shared_ptr<Grant> active_;
    // Goes with the proposals: the timers, the review sheet and the pane watcher check it first.
    QObject lifetime_;
};

}  // namespace Ombry
