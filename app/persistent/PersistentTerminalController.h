// Persistent terminals: login shells kept by the session daemon, which outlive their window and
// Ombry itself. The controller is the target of "New Persistent Terminal" and "Reconnect to a
// Persistent Terminal…": it starts sessions, lists, reopens and forgets saved ones through their
// tickets, and keeps the windows it opened. Its flows run on the main thread over the ticket
// store, the daemon side and the interface it is given; one flow at a time. Also the feature's
// constants, where the sessions folder lives and the environment a new session's shell gets.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/menu/ActionResponder.h"
#include "app/persistent/PersistentTerminalPorts.h"
#include "common/CaseFailure.h"

namespace Ombry {

class PersistentTerminalController final : public ActionResponder {
  public:
    static constexpr const char* targetName = "PersistentTerminalController";
    static constexpr const char* table = "PersistentTerminal";
    // Saved sessions; a new one is refused at this many.
    static constexpr std::size_t savedSessionLimit = 64;
    static constexpr std::uint16_t columns = 80;
    static constexpr std::uint16_t rows = 24;
    static constexpr std::array<const char*, 7> daemonEnvironmentKeys = {
        "HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "TMPDIR"};
    static constexpr const char* developmentBundleIdentifier = "com.vareklab.ombry.dev";
    static constexpr const char* sessionsFolderName = "Ombry Sessions";
    static constexpr const char* developmentSessionsFolderName = "Ombry Dev Sessions";
    // The folder under the runtime (or data) folder that holds the sessions folder.
    static constexpr const char* productFolderName = "ombry";
    static constexpr unsigned folderMode = 0700;
    static constexpr std::size_t titleIdentifierLength = 8;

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

    enum class FailureCase : std::uint8_t {
        unavailable,
        staleTicket,
        capacity,
        sessionMayBeRunning
    };
    // Carries no sentence of its own: each flow answers a failure with one of its alerts.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override { return "persistent terminal failure"; }
    };

    // "Ombry Dev Sessions" for the development build's identifier, else "Ombry Sessions".
    static const char* sessionsFolderNameFor(std::string_view bundleIdentifier);
    // The sessions folder: under $XDG_RUNTIME_DIR/ombry (emptied at reboot, so an ended
    // session's socket never outlives it), else under the data folder; made 0700 when missing
    // and checked as the daemon checks it. Throws Failure (unavailable) when it cannot be made,
    // else the daemon layer's failure of the check.
    static std::filesystem::path sessionsFolder(std::string_view bundleIdentifier);
    // Only the allowed keys of the application's environment, HOME and SHELL always set.
    static std::map<std::string, std::string> daemonEnvironment(
        const std::map<std::string, std::string>& applicationEnvironment, const std::string& home,
        const std::string& shell);
    // "Persistent Terminal " and the first eight characters of the upper-case session UUID.
    static std::string windowTitle(std::string_view canonicalSessionID);
    static std::string windowTitle(const PersistentTerminal::Identity& identity);
    // The user's login shell as a login shell ("-" and its file name) in the home folder, with
    // the daemon environment and an 80 × 24 grid.
    static TermSession::PersistentSessionDaemon::Launch daemonLaunch(
        const std::map<std::string, std::string>& applicationEnvironment, const std::string& home,
        const std::string& shell);

    // tickets: nothing when no keyring can keep them (both commands are then disabled).
    PersistentTerminalController(std::shared_ptr<PersistentTerminal::TicketStore> tickets,
                                 std::shared_ptr<PersistentTerminal::DaemonSide> daemon,
                                 std::shared_ptr<PersistentTerminal::Interface> interface);
    // The store is looked for when first needed (asking the keyring can take a moment); while
    // the keyring cannot keep tickets it is asked again, at most every ticketsRetryInterval.
    using TicketsProvider = std::function<std::shared_ptr<PersistentTerminal::TicketStore>()>;
    PersistentTerminalController(TicketsProvider tickets,
                                 std::shared_ptr<PersistentTerminal::DaemonSide> daemon,
                                 std::shared_ptr<PersistentTerminal::Interface> interface);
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
    bool hasWindow(const PersistentTerminal::Identity& identity) const;
    std::size_t windowCount() const { return windows_.size(); }

  private:
    struct OpenFlow;
    void failOpen(const std::shared_ptr<OpenFlow>& flow, const char* text);
    void openListed(const std::shared_ptr<OpenFlow>& flow, const PersistentTerminal::Listing& listing);
    void openStarted(const std::shared_ptr<OpenFlow>& flow,
                     const TermSession::PersistentSessionDaemon::Started& started);
    void reconnectListed(const PersistentTerminal::Listing& listing);
    void reconnectLoaded(const PersistentTerminal::Identity& identity,
                         const std::optional<PersistentTerminal::Bytes>& secret);
    void forget(const PersistentTerminal::Identity& identity);
    // Connects a new window to a running session; throws, leaving nothing behind.
    void attach(const PersistentTerminal::Identity& identity, const std::string& endpointDirectory,
                const PersistentTerminal::Bytes& capability);
    // Ends a flow: its alert (when any), then the commands are free again.
    void finish(const char* alert);

    struct Entry {
        PersistentTerminal::Identity identity;
        std::shared_ptr<PersistentTerminal::Window> window;
    };
    const std::shared_ptr<PersistentTerminal::TicketStore>& tickets() const;

    mutable TicketsProvider ticketsProvider_;
    mutable std::chrono::steady_clock::time_point nextTicketsAttempt_{};
    mutable std::shared_ptr<PersistentTerminal::TicketStore> tickets_;
    std::shared_ptr<PersistentTerminal::DaemonSide> daemon_;
    std::shared_ptr<PersistentTerminal::Interface> interface_;
    std::map<std::string, Entry> windows_;  // by ticket account
    bool busy_ = false;
    // Replies and close callbacks that arrive after the controller went do nothing.
    std::shared_ptr<PersistentTerminalController*> self_;
};

}  // namespace Ombry
