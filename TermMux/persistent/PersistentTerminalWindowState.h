// What a persistent-terminal window does with its session's events and the user's close: the
// status line, when it detaches, when it removes the session's ticket and when it closes. The
// window closes by itself only after the user asked to close it: once the attachment closed and
// no ticket removal is pending. Closing never ends the shell. Main thread.
#pragma once

#include <cstring>
#include <optional>

namespace TermMux {

class PersistentTerminalWindowState {
  public:
    static constexpr const char* connectingText = "Connecting to the persistent shell…";
    static constexpr const char* readyText =
        "Live output starts here. Closing the window leaves the shell running.";
    static constexpr const char* connectionClosedText = "The terminal connection closed.";
    static constexpr const char* exitedText = "The shell exited.";
    static constexpr const char* exitUnverifiedText =
        "Ombry could not verify the shell’s exit status.";
    static constexpr const char* detachingText = "Detaching from the persistent shell…";
    static constexpr const char* ticketKeptText =
        "The shell exited. Its saved session could not be removed.";
    static constexpr const char* daemonStoppedText =
        "This session has ended: its session daemon (ombry-sessiond) stopped, so the shell is "
        "gone. Close the window; Reconnect lists the session as ended until you forget it.";

    enum class Event { exit, exitObservationFailure, ready, outputEnded, attachmentClosed, daemonStopped };

    // What the window must do now.
    struct Effects {
        const char* status = nullptr;  // the new status text; null: unchanged
        bool detach = false;           // ask the session to detach
        bool removeTicket = false;     // delete the session's ticket
        bool close = false;            // close the window (without asking again)
        bool offerClose = false;       // show the user a way to close the window
        // Status texts compare by their characters: one literal can sit at different addresses.
        friend bool operator==(const Effects& a, const Effects& b) {
            const bool sameStatus = a.status == b.status ||
                                    (a.status && b.status && std::strcmp(a.status, b.status) == 0);
            return sameStatus && a.detach == b.detach && a.removeTicket == b.removeTicket &&
                   a.close == b.close && a.offerClose == b.offerClose;
        }
    };

    Effects handle(Event event);
    // The ticket deletion of an exited shell ended.
    Effects ticketRemovalFinished(bool removed);
    // The user asked to close: true when the window closes now.
    bool shouldClose(Effects& effects);

    bool waitingForDetach() const { return waitingForDetach_; }
    bool ended() const { return ended_; }
    bool ticketRemovalPending() const { return ticketRemovalPending_; }
    bool daemonStopped() const { return daemonStopped_; }

  private:
    bool waitingForDetach_ = false;
    bool ended_ = false;
    bool ticketRemovalPending_ = false;
    bool daemonStopped_ = false;
};

}  // namespace TermMux
