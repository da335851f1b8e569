// Persistent terminals: login shells kept by the session daemon, which outlive their window and
// Ombry itself. The controller is the target of "New Persistent Terminal" and "Reconnect to a
// Persistent Terminal…": it starts sessions, lists, reopens and forgets saved ones through their
// tickets, and keeps the windows it opened. Its flows run on the main thread over the ticket
// store, the daemon side and the interface it is given; one flow at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TermMux/persistent/PersistentTerminalPorts.h"
#include "app/menu/ActionResponder.h"

namespace Ombry {

class PersistentTerminalController final : public ActionResponder {
  public:
    static constexpr const char* targetName = "PersistentTerminalController";
    static constexpr const char* table = "PersistentTerminal";
    // Saved sessions; a new one is refused at this many.
    static constexpr std::size_t savedSessionLimit = 64;

    static constexpr const char* newTitle = "New Persistent Terminal";
    static constexpr const char* reconnectTitle = "Reconnect to a Persistent Terminal…";
    static constexpr const char* capacityText =
        "Persistent session limit reached. Forget an ended session to start a new one.";
    static constexpr const char* openFailedText = "Could not open a persistent terminal.";
    static constexpr const char* savedSessionFailedText =
        "Could not open the saved persistent session.";
    static constexpr const char* mayBeRunningText =
        "Exit the shell before forgetting this session.";
    static constexpr const char* noSessionsText = "No persistent terminal sessions are saved.";
    static constexpr const char* endedSessionText =
        "This session has ended: its session daemon stopped and the shell is gone. Choose Forget "
        "Ended Session to remove it.";
    // How the chooser names a session that has ended ("%1": its title).
    static constexpr const char* endedTitleFormat = "%1 (ended)";
    // How long a window whose connection failed looks for its daemon to be gone (a killed
    // daemon closes its connection a moment before its socket), and how often.
    static constexpr std::chrono::milliseconds daemonGoneWait{500};
    static constexpr std::chrono::milliseconds daemonGoneStep{50};

    // tickets: nothing when no keyring can keep them (both commands are then disabled).
    PersistentTerminalController(std::shared_ptr<TermMux::PersistentTerminal::TicketStore> tickets,
                                 std::shared_ptr<TermMux::PersistentTerminal::DaemonSide> daemon,
                                 std::shared_ptr<TermMux::PersistentTerminal::Interface> interface);
    // The store is looked for when first needed (asking the keyring can take a moment); while
    // the keyring cannot keep tickets it is asked again, at most every ticketsRetryInterval.
    using TicketsProvider =
        std::function<std::shared_ptr<TermMux::PersistentTerminal::TicketStore>()>;
    PersistentTerminalController(TicketsProvider tickets,
                                 std::shared_ptr<TermMux::PersistentTerminal::DaemonSide> daemon,
                                 std::shared_ptr<TermMux::PersistentTerminal::Interface> interface);
    ~PersistentTerminalController() override;
    PersistentTerminalController(const PersistentTerminalController&) = delete;
    PersistentTerminalController& operator=(const PersistentTerminalController&) = delete;

    // The application's controller over the user's keyring, the installed daemon and Qt.
    static std::unique_ptr<PersistentTerminalController> makeForApplication();

    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

    // The two commands; each returns at once and goes on as replies arrive.
    void openNew();
    void reconnect();

    static constexpr std::chrono::seconds ticketsRetryInterval{5};
    // What the menu rows add to their titles while they are unavailable.
    static constexpr const char* noKeyringReason =
        "needs an unlocked Secret Service keyring: gnome-keyring or KeePassXC";
    static constexpr const char* noDaemonReason = "ombry-sessiond is not installed beside Ombry";

    bool busy() const { return busy_; }
    bool enabled() const;
    // Why the commands are unavailable (none while they are available or only busy).
    std::optional<std::string> unavailableReason() const;
    bool hasWindow(const TermMux::PersistentTerminal::Identity& identity) const;
    std::size_t windowCount() const { return windows_.size(); }

  private:
    struct OpenFlow;
    // An open that failed for want of the folder or the system names the folder and the cause:
    // the failure's own, else a full or read-only file system it writes to.
    void failOpen(const std::shared_ptr<OpenFlow>& flow, const char* text,
                  const std::exception_ptr& failure = nullptr);
    void openListed(const std::shared_ptr<OpenFlow>& flow,
                    const TermMux::PersistentTerminal::Listing& listing);
    void openStarted(const std::shared_ptr<OpenFlow>& flow,
                     const TermSession::PersistentSessionDaemon::Started& started);
    void reconnectListed(const TermMux::PersistentTerminal::Listing& listing);
    void reconnectLoaded(const TermMux::PersistentTerminal::Identity& identity,
                         const std::optional<TermMux::PersistentTerminal::Bytes>& secret);
    // Which listed sessions have ended; none marked when the sessions folder cannot be had.
    std::vector<bool> endedSessions(const TermMux::PersistentTerminal::Listing& listing);
    void forget(const TermMux::PersistentTerminal::Identity& identity);
    // Connects a new window to a running session; throws, leaving nothing behind.
    void attach(const TermMux::PersistentTerminal::Identity& identity,
                const std::string& endpointDirectory,
                const TermMux::PersistentTerminal::Bytes& capability);
    // Ends a flow: its alert (when any), then the commands are free again.
    void finish(const char* alert, const std::string& cause = {});

    struct Entry {
        TermMux::PersistentTerminal::Identity identity;
        std::shared_ptr<TermMux::PersistentTerminal::Window> window;
    };
    const std::shared_ptr<TermMux::PersistentTerminal::TicketStore>& tickets() const;

    mutable TicketsProvider ticketsProvider_;
    mutable std::chrono::steady_clock::time_point nextTicketsAttempt_{};
    mutable std::shared_ptr<TermMux::PersistentTerminal::TicketStore> tickets_;
    std::shared_ptr<TermMux::PersistentTerminal::DaemonSide> daemon_;
    std::shared_ptr<TermMux::PersistentTerminal::Interface> interface_;
    std::map<std::string, Entry> windows_;  // by ticket account
    bool busy_ = false;
    // Replies and close callbacks that arrive after the controller went do nothing.
    std::shared_ptr<PersistentTerminalController*> self_;
};

}  // namespace Ombry
