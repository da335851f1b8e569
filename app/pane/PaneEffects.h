// What a pane's events and actions do in features built elsewhere: the attention center, the
// agent bridge, ghost-text prediction, the directory history and the remote reconnect logic.
// Each is one hook the feature fills in; an empty hook does nothing (the feature is not in this
// build). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "TermSession/session/CommandLog.h"

namespace Ombry {

class PaneView;

struct PaneEffects {
    // A command started: withdraw a shown ghost-text proposal.
    std::function<void(PaneView&)> withdrawGhostText;
    // Clear and the private switch: revoke the agent bridge's share grant bound to the pane and
    // close its command proposal under review.
    std::function<void(PaneView&)> revokeAgentShare;
    // "Hide and Exclude Last Output": revoke the share grant of that command of the pane.
    std::function<void(PaneView&, const TermSession::CommandLog::Clock::time_point& started)>
        revokeAgentShareOfCommand;
    // The pane turned private: drop its AI answers, agent status, directory history and pending
    // ghost-text proposal.
    std::function<void(PaneView&)> paneTurnedPrivate;
    // A command finished in a pane whose events are allowed (long-command notifications).
    std::function<void(PaneView&, const TermSession::CommandLog::Entry&)> commandFinished;
    // A program notification of an allowed pane.
    std::function<void(PaneView&, const std::string& title, const std::string& body)> notification;
    // The pane's program ended: true when the remote reconnect logic takes over.
    std::function<bool(PaneView&, int code, double elapsed)> reconnectTakesExit;

    static PaneEffects& shared() {
        static PaneEffects effects;
        return effects;
    }
};

}  // namespace Ombry
