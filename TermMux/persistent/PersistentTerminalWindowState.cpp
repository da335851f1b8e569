// The persistent-terminal window's events and close protocol.
#include "TermMux/persistent/PersistentTerminalWindowState.h"

namespace TermMux {

PersistentTerminalWindowState::Effects PersistentTerminalWindowState::handle(Event event) {
    Effects effects;
    switch (event) {
        case Event::ready:
            effects.status = readyText;
            break;
        case Event::outputEnded:
            // A user close keeps saying that it detaches.
            if (!waitingForDetach_ && !daemonStopped_) effects.status = connectionClosedText;
            break;
        case Event::exit:
            effects.status = exitedText;
            ticketRemovalPending_ = true;
            effects.removeTicket = true;
            break;
        case Event::exitObservationFailure:
            // The ticket stays: the shell may still run. A stopped daemon, found next, says more.
            if (!daemonStopped_) effects.status = exitUnverifiedText;
            break;
        case Event::daemonStopped:
            daemonStopped_ = true;
            effects.status = daemonStoppedText;
            effects.offerClose = true;
            break;
        case Event::attachmentClosed:
            ended_ = true;
            effects.close = waitingForDetach_ && !ticketRemovalPending_;
            break;
    }
    return effects;
}

PersistentTerminalWindowState::Effects PersistentTerminalWindowState::ticketRemovalFinished(
    bool removed) {
    Effects effects;
    ticketRemovalPending_ = false;
    if (!removed) effects.status = ticketKeptText;
    effects.close = waitingForDetach_ && ended_;
    return effects;
}

bool PersistentTerminalWindowState::shouldClose(Effects& effects) {
    effects = {};
    if (ended_ && !ticketRemovalPending_) return true;
    if (ended_) {
        waitingForDetach_ = true;  // closes when the removal finishes
        return false;
    }
    if (!waitingForDetach_) {
        waitingForDetach_ = true;
        effects.status = detachingText;
        effects.detach = true;
    }
    return false;
}

}  // namespace TermMux
