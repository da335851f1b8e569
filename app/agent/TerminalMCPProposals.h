// The one agent proposal window of the process: a new terminal window whose shell holds a
// proposal token, through which a program may propose one command draft within two minutes. The
// user reviews the exact draft in a sheet and may copy it to the clipboard; it is never typed into
// a pane nor run. The grant closes on every pane, window, privacy or secure-input change, after
// its deadlines, and after one review. The grant belongs to the process's one broker, whose
// proposal handler is receive, so it is the process's; it keeps the open panes its window was
// opened among (the composition root closes every grant at shut-down, before those go). Main
// thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "OmbryLibrary/agent/TerminalMCPProposalSlot.h"
#include "TermMux/workspace/SessionPrivacyState.h"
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
        Grant(PaneControls& source, TabbedWindow& window, std::string token, OpenPanes& panes);
        bool isStillValid() const;

        WeakPane source;
        QPointer<TabbedWindow> window;
        OpenPanes& panes;
        const std::string token;
        const TermMux::SessionPrivacyStamp privacy;
        const TerminalMCPSecureState::Stamp secure;
        OmbryLibrary::TerminalMCPProposalSlot slot;
        QPointer<QMessageBox> sheet;
    };

    // Asks, then opens the window through the opening once its pane holds the token.
    static void openWindow(PaneOpening& opening, OpenPanes& panes);
    // The broker's proposal handler: whether the draft was queued for review.
    static bool receive(const std::string& token, const std::string& command);
    // The draft as a sheet on the key terminal window.
    static void reviewDraft(OpenPanes& panes);
    static void completeReview(bool copy, const std::weak_ptr<Grant>& grant,
                               const QPointer<TabbedWindow>& window);
    static void scheduleCheck(const std::shared_ptr<Grant>& grant, std::chrono::seconds after);
    static void checkExpiry(const std::weak_ptr<Grant>& grant);
    static void closeActive();
    // Closes the grant when it belongs to the pane.
    static void closeProposal(PaneControls& pane);
    static void paneDidMoveToWindow(PaneControls& pane);
    // A toast in the key terminal window's focused pane, else a modal alert.
    static void report(OpenPanes& panes, const QString& message);

    static const std::shared_ptr<Grant>& active();
};

}  // namespace Ombry
