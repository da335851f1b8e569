// What the persistent-terminal controller works through, so that its flows can run over the
// real keyring and daemon or over stand-ins: the ticket store, the daemon side (folder, lock,
// launcher, socket) and the user interface (alerts, the chooser, windows, the main queue).
// Replies of the asynchronous operations arrive on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TermSession/session/DaemonTerminalSurfaceSession.h"
#include "TermSession/session/PersistentSessionDaemon.h"
#include "VarekSecurity/tickets/SessionDaemonTickets.h"

namespace TermMux::PersistentTerminal {

using Identity = VarekSecurity::SessionDaemonTickets::Identity;
using Listing = VarekSecurity::SessionDaemonTickets::Listing;
using Bytes = std::vector<std::uint8_t>;
// Nothing: the operation failed.
template <typename T>
using Reply = std::function<void(std::optional<T>)>;
struct Done {};

class TicketStore {
  public:
    virtual ~TicketStore() = default;
    virtual void list(Reply<Listing> reply) = 0;
    virtual void save(const Identity& identity, const Bytes& capability, Reply<Done> reply) = 0;
    // The stored secret, or nothing inside when no ticket is stored.
    virtual void load(const Identity& identity, Reply<std::optional<Bytes>> reply) = 0;
    virtual void remove(const Identity& identity, Reply<Done> reply) = 0;
};

// A prepared daemon start: the drawn launcher leaf and capability, and the start itself, which
// blocks and throws TermSession::PersistentSessionDaemon::StartFailure.
struct PreparedStart {
    std::string launcherLeaf;
    Bytes capability;
    std::function<TermSession::PersistentSessionDaemon::Started()> start;
};

class DaemonSide {
  public:
    virtual ~DaemonSide() = default;
    virtual std::optional<std::string> daemonExecutablePath() = 0;
    // Made and checked; throws.
    virtual std::string sessionsFolder() = 0;
    // The ticket lock, held while the answer lives; throws when it cannot be had now.
    virtual std::shared_ptr<void> reserve(const std::string& folder) = 0;
    // Throws.
    virtual PreparedStart prepare(const std::string& helperPath, const std::string& folder,
                                  const TermSession::PersistentSessionDaemon::Launch& launch) = 0;
    // Runs the start off the main thread; the reply holds the started session, or nothing and
    // whether the half-started daemon may still run (cleanupUnconfirmed).
    using StartReply = std::function<void(
        std::optional<TermSession::PersistentSessionDaemon::Started>, bool cleanupUnconfirmed)>;
    virtual void start(PreparedStart prepared, StartReply reply) = 0;
    // The endpoint folder of a launcher leaf; throws when the path breaks the endpoint rules.
    virtual std::string endpointDirectory(const std::string& folder, const std::string& leaf) = 0;
    // Connected, proved and made, not started; throws.
    virtual std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> attach(
        const std::string& helperPath, const std::string& endpointDirectory,
        const Bytes& capability) = 0;
    // The session ended: its socket is gone, or nothing listens on it any more (a killed
    // daemon leaves it behind); a live socket or anything else in its place is not an end. Any
    // thread: a window asks from its session's queue.
    virtual bool sessionEnded(const std::string& folder, const std::string& leaf) = 0;
    // The same for each leaf, in order.
    virtual std::vector<bool> sessionsEnded(const std::string& folder,
                                            const std::vector<std::string>& leaves) = 0;
    // Removes what an ended session left in the folder; nothing for one that has not ended.
    // Never throws.
    virtual void removeEndedSession(const std::string& folder, const std::string& leaf) = 0;
};

// One open persistent-terminal window, as the controller sees it.
class Window {
  public:
    virtual ~Window() = default;
    // Shown, key and front, its terminal focused.
    virtual void bringToFront() = 0;
    virtual void handle(const TermSession::DaemonTerminalSurfaceSession::Event& event) = 0;
    virtual void ticketRemovalFinished(bool removed) = 0;
    // The connection failed and the session's daemon is gone: so is the shell.
    virtual void daemonStopped() = 0;
};

struct Choice {
    Identity identity;
    bool forget = false;
};

class Interface {
  public:
    virtual ~Interface() = default;
    // The English text, looked up in the feature's table, and under it the cause when one is
    // known (a folder and the system's words, shown as they are); application-modal.
    virtual void showAlert(const char* text, const std::string& cause) = 0;
    // The modal chooser over the listed sessions (never empty), labelled by their titles, those
    // that ended marked so in the feature's table.
    virtual std::optional<Choice> chooseSession(const std::vector<std::string>& titles,
                                                const std::vector<Identity>& identities,
                                                const std::vector<bool>& ended, bool hasMore) = 0;
    // Throws when the window cannot be made (no renderer).
    virtual std::shared_ptr<Window> makeWindow(
        const std::string& title, std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
        std::function<void()> onClose) = 0;
    // Runs the work later on the main thread; from any thread.
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace TermMux::PersistentTerminal
