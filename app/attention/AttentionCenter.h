// Decides when something that happened in a pane deserves the user's attention outside it: a
// desktop notification, the window's urgency hint and the pane's attention flag. It acts on
// long commands that finished and on programs' own notifications, never for a pane the user is
// looking at, never for a private session or one whose privacy changed while the notification
// was on its way, with terminal content only when the user allowed it, and at most three at
// once (one more every five seconds, eight on their way). It also runs the clean-up of a pane
// that leaves the application. The application's one is its root's; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OmbryLibrary/policy/NotificationAdmission.h"
#include "OmbryLibrary/policy/NotificationPrivacy.h"
#include "TermSession/session/CommandLog.h"
#include "app/attention/NotificationDelivery.h"

namespace OmbryLibrary {
class AgentStatusBoard;
}

namespace Ombry {

class DockProgress;
class PaneAttention;
class PaneControls;

// What other features keep per pane and release when it leaves; each does nothing until its
// feature is part of the build.
class PaneCleanup {
  public:
    virtual ~PaneCleanup() = default;
    // The agent bridge's one-read output share granted for the pane (revoked and logged).
    virtual void revokeShare(PaneControls&) {}
    // A pending agent command proposal bound to the pane.
    virtual void closeProposal(PaneControls&) {}
    // The AI answer panel kept for the pane's identifier.
    virtual void closeAnswerPanel(const std::string& /*paneID*/) {}
    // The pane's scheduled reconnection and its reconnect supervisor entry.
    virtual void cancelReconnect(PaneControls&) {}
};

class AttentionCenter final {
  public:
    using Event = OmbryLibrary::NotificationPrivacy::Event;
    static constexpr double longCommandThreshold = 10.0;
    static constexpr int notificationBurst = 3;
    static constexpr double notificationInterval = 5.0;
    static constexpr int notificationsPending = 8;
    static constexpr const char* contentKey = "privacy.notificationContent";
    static constexpr const char* fallbackTitle = "Ombry";

    // Flags panes in the attention, and a pane that leaves leaves the agents' board and the
    // progress too.
    AttentionCenter(PaneAttention& attention, DockProgress& progress,
                    OmbryLibrary::AgentStatusBoard& agents);
    AttentionCenter(const AttentionCenter&) = delete;
    AttentionCenter& operator=(const AttentionCenter&) = delete;

    // Every finished command of a pane whose events are current.
    void commandDidFinish(const TermSession::CommandLog::Entry& entry, PaneControls& pane);
    // A program's notification, or a long command's.
    void notify(const Event& event, PaneControls& pane);
    // Releases everything kept for the pane; keepReconnect: the program ended and the pane
    // stays, so a reconnection may follow.
    void forgetPane(PaneControls& pane, bool keepReconnect);

    // A desktop notification needs no installed desktop entry here, only the session bus: without
    // one, only the window's urgency hint is raised (the delivery says why, for Settings).
    // The desktop entry's file name: the application id and ".desktop".
    static QString desktopEntryName();
    NotificationDelivery& delivery() { return delivery_; }
    OmbryLibrary::NotificationAdmission& admission() { return admission_; }
    void setCleanup(std::shared_ptr<PaneCleanup> cleanup) { cleanup_ = std::move(cleanup); }
    const std::shared_ptr<PaneCleanup>& cleanup() const { return cleanup_; }
    // Replaceable for tests: the clock of the admission (seconds on a steady clock).
    std::function<double()> uptime;
    // Told after each finished command, whose pane may leave the activity item (empty: nothing).
    std::function<void()> activityChanged;

  private:
    void deliver(OmbryLibrary::NotificationAdmission::Permit permit, PaneControls* pane,
                 Event event, std::uint64_t generation, bool contentChosen);

    PaneAttention& attention_;
    DockProgress& progress_;
    OmbryLibrary::AgentStatusBoard& agents_;
    OmbryLibrary::NotificationAdmission admission_{notificationBurst, notificationInterval,
                                                   notificationsPending};
    NotificationDelivery delivery_;
    std::shared_ptr<PaneCleanup> cleanup_;
};

}  // namespace Ombry
