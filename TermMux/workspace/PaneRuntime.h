// A pane's program while it runs: starts it on the pane's session and carries what the session
// reports on its own queue to the main thread. Host events are stamped with the session's
// privacy state; notifications and bells first need a permit of the pane's rate (a burst of
// eight, one more every quarter second, at most eight waiting); the mailbox keeps them, and the
// first accepted post after a drain posts the one delivery. The program's end is posted with the
// time it ran. Both reach the tab that holds the pane when they arrive (none: they are dropped),
// and nothing arrives once the pane has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OmbryLibrary/policy/NotificationAdmission.h"
#include "TermMux/workspace/MainThreadPost.h"
#include "TermMux/workspace/PaneEventMailbox.h"

namespace TermMux {

class PaneSession;
class WorkspacePane;

class PaneRuntime {
  public:
    static constexpr int notificationBurst = 8;
    static constexpr double notificationInterval = 0.25;
    static constexpr int notificationsPending = 8;

    // Starts the pane's program; throws the session's error when it cannot start.
    static std::shared_ptr<PaneRuntime> start(WorkspacePane& pane, MainThreadPost post);

    // What arrived since the last drain, in posting order. Main thread.
    std::vector<PaneEventMailbox::Message> drain() { return mailbox_.drain(); }
    const PaneEventMailbox& mailbox() const { return mailbox_; }

    explicit PaneRuntime(MainThreadPost post) : post_(std::move(post)) {}

  private:
    // On the session's queue.
    void hostEvent(PaneSession& session, const std::weak_ptr<WorkspacePane>& pane,
                   const PaneHostEvent& event);

    MainThreadPost post_;
    PaneEventMailbox mailbox_;
    OmbryLibrary::NotificationAdmission admission_{notificationBurst, notificationInterval,
                                                   notificationsPending};
};

}  // namespace TermMux
