// The persistent-terminal controller's commands: open, reconnect (with its chooser) and forget,
// and attaching a window to a running session.
#include "app/persistent/PersistentTerminalController.h"

#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermSession/session/TerminalLaunch.h"
#include "app/menu/MenuModel.h"
#include "common/UnsavedText.h"

namespace Ombry {

using namespace TermMux::PersistentTerminal;
using TermMux::PersistentTerminalSessions;
namespace Daemon = TermSession::PersistentSessionDaemon;

namespace {

VarekSecurity::SessionDaemonTickets::SessionID randomSessionID() {
    uuid_t bytes;
    uuid_generate_random(bytes);
    VarekSecurity::SessionDaemonTickets::SessionID id{};
    std::copy(std::begin(bytes), std::end(bytes), id.begin());
    return id;
}

// Calls the body with the controller while it still exists.
template <typename Body>
auto whileAlive(const std::shared_ptr<PersistentTerminalController*>& self, Body body) {
    return [weak = std::weak_ptr(self), body = std::move(body)](auto&&... arguments) mutable {
        if (const auto alive = weak.lock()) body(**alive, std::forward<decltype(arguments)>(arguments)...);
    };
}

}  // namespace

struct PersistentTerminalController::OpenFlow {
    std::string helperPath;
    std::string folder;
    std::shared_ptr<void> reservation;
    std::optional<Identity> identity;
    Bytes capability;
};

PersistentTerminalController::PersistentTerminalController(std::shared_ptr<TicketStore> tickets,
                                                           std::shared_ptr<DaemonSide> daemon,
                                                           std::shared_ptr<Interface> interface)
    : tickets_(std::move(tickets)),
      daemon_(std::move(daemon)),
      interface_(std::move(interface)),
      self_(std::make_shared<PersistentTerminalController*>(this)) {}

PersistentTerminalController::PersistentTerminalController(TicketsProvider tickets,
                                                           std::shared_ptr<DaemonSide> daemon,
                                                           std::shared_ptr<Interface> interface)
    : PersistentTerminalController(std::shared_ptr<TicketStore>(), std::move(daemon),
                                   std::move(interface)) {
    ticketsProvider_ = std::move(tickets);
}

const std::shared_ptr<TicketStore>& PersistentTerminalController::tickets() const {
    const auto now = std::chrono::steady_clock::now();
    if (ticketsProvider_ && now >= nextTicketsAttempt_) {
        tickets_ = ticketsProvider_();
        if (tickets_)
            ticketsProvider_ = nullptr;
        else
            nextTicketsAttempt_ = now + ticketsRetryInterval;
    }
    return tickets_;
}

PersistentTerminalController::~PersistentTerminalController() {
    self_.reset();
    windows_.clear();
}

bool PersistentTerminalController::respondsTo(std::string_view action) const {
    return action == "openNew:" || action == "reconnect:";
}

bool PersistentTerminalController::enabled() const {
    return !busy_ && tickets() && daemon_->daemonExecutablePath().has_value();
}

std::optional<std::string> PersistentTerminalController::unavailableReason() const {
    if (!daemon_->daemonExecutablePath()) return noDaemonReason;
    if (!tickets()) return noKeyringReason;
    return std::nullopt;
}

MenuItemState PersistentTerminalController::validate(std::string_view action) {
    MenuItemState state;
    state.enabled = enabled();
    const char* title =
        action == "openNew:" ? "New Persistent Terminal" : "Reconnect to a Persistent Terminal\u2026";
    QString shown = localizedTitle("PersistentTerminal", title);
    if (const auto reason = unavailableReason())
        shown += QStringLiteral(" (") + QString::fromStdString(*reason) + QStringLiteral(")");
    state.title = shown;
    return state;
}

void PersistentTerminalController::perform(std::string_view action, int) {
    if (action == "openNew:") openNew();
    if (action == "reconnect:") reconnect();
}

bool PersistentTerminalController::hasWindow(const Identity& identity) const {
    return windows_.contains(identity.account());
}

void PersistentTerminalController::finish(const char* alert, const std::string& cause) {
    if (alert) interface_->showAlert(alert, cause);
    busy_ = false;
}

// Open: folder, lock (held to the end), listing, prepare, ticket, start off the main thread,
// attach. The ticket is saved before the daemon starts and kept once a daemon may run.
void PersistentTerminalController::openNew() {
    if (busy_ || !tickets()) return;
    const auto helperPath = daemon_->daemonExecutablePath();
    if (!helperPath) return;
    busy_ = true;
    auto flow = std::make_shared<OpenFlow>();
    flow->helperPath = *helperPath;
    try {
        flow->folder = daemon_->sessionsFolder();
        flow->reservation = daemon_->reserve(flow->folder);
    } catch (const std::exception&) {
        return failOpen(flow, openFailedText, std::current_exception());
    }
    tickets_->list(whileAlive(self_, [flow](PersistentTerminalController& self,
                                            std::optional<Listing> listing) {
        if (!listing) return self.failOpen(flow, openFailedText);
        self.openListed(flow, *listing);
    }));
}

void PersistentTerminalController::failOpen(const std::shared_ptr<OpenFlow>& flow,
                                            const char* text, const std::exception_ptr& failure) {
    std::string cause;
    if (text == openFailedText) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const PersistentTerminalSessions::Failure& known) {
            if (known.error() != 0) cause = OmbryCommon::causeText(known.folder(), known.error());
        } catch (const std::exception&) {
        }
        if (cause.empty()) {
            if (const auto refusal = PersistentTerminalSessions::storageRefusal(flow->folder))
                cause = OmbryCommon::causeText(refusal->first, refusal->second);
        }
    }
    finish(text, cause);
    flow->reservation.reset();
}

void PersistentTerminalController::openListed(const std::shared_ptr<OpenFlow>& flow,
                                              const Listing& listing) {
    if (listing.hasMore || listing.identities.size() >= savedSessionLimit)
        return failOpen(flow, capacityText);
    PreparedStart prepared;
    try {
        const char* home = std::getenv("HOME");
        std::map<std::string, std::string> environment;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string_view text(*entry);
            if (const auto equals = text.find('='); equals != std::string_view::npos)
                environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
        prepared = daemon_->prepare(
            flow->helperPath, flow->folder,
            PersistentTerminalSessions::daemonLaunch(environment, home ? home : "/",
                         TermSession::TerminalLaunch::loginShellPath()));
    } catch (const std::exception&) {
        return failOpen(flow, openFailedText, std::current_exception());
    }
    flow->identity = Identity::make(randomSessionID(), prepared.launcherLeaf);
    if (!flow->identity) return failOpen(flow, openFailedText);
    flow->capability = prepared.capability;
    tickets_->save(
        *flow->identity, flow->capability,
        whileAlive(self_, [flow, prepared = std::move(prepared)](
                              PersistentTerminalController& self, std::optional<Done> saved) mutable {
            if (!saved) return self.failOpen(flow, openFailedText);
            self.daemon_->start(
                std::move(prepared),
                whileAlive(self.self_, [flow](PersistentTerminalController& self,
                                              std::optional<Daemon::Started> started,
                                              bool cleanupUnconfirmed) {
                    if (started) return self.openStarted(flow, *started);
                    if (cleanupUnconfirmed) return self.failOpen(flow, openFailedText);
                    // No daemon runs: its ticket goes; a failed deletion changes nothing shown.
                    self.tickets_->remove(*flow->identity,
                                          whileAlive(self.self_, [flow](PersistentTerminalController& self,
                                                                        std::optional<Done>) {
                                              self.failOpen(flow, openFailedText);
                                          }));
                }));
        }));
}

void PersistentTerminalController::openStarted(const std::shared_ptr<OpenFlow>& flow,
                                               const Daemon::Started& started) {
    try {
        attach(*flow->identity, started.endpointDirectory, started.capability);
    } catch (const std::exception&) {
        return failOpen(flow, openFailedText);  // the daemon runs: the ticket stays
    }
    failOpen(flow, nullptr);
}

void PersistentTerminalController::attach(const Identity& identity,
                                          const std::string& endpointDirectory,
                                          const Bytes& capability) {
    const auto helperPath = daemon_->daemonExecutablePath();
    if (!helperPath)
        throw PersistentTerminalSessions::Failure(
            PersistentTerminalSessions::FailureCase::unavailable);
    auto session = daemon_->attach(*helperPath, endpointDirectory, capability);
    const auto account = identity.account();
    auto window = interface_->makeWindow(
        PersistentTerminalSessions::windowTitle(identity), session,
        whileAlive(self_, [account](PersistentTerminalController& self) {
            self.windows_.erase(account);
        }));
    windows_.insert_or_assign(account, Entry{identity, window});
    // Session events come on the transport's queue; the window sees them on the main thread.
    // An exit removes the ticket even when the window is gone by then.
    // The session holds its observer: store and interface are held weakly, or they would keep
    // the window that keeps the session.
    std::weak_ptr<Window> weakWindow = window;
    std::weak_ptr<TicketStore> weakTickets = tickets_;
    std::weak_ptr<Interface> weakInterface = interface_;
    std::weak_ptr<DaemonSide> weakDaemon = daemon_;
    const auto slash = endpointDirectory.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : endpointDirectory.substr(0, slash);
    auto observer = [weakWindow, weakTickets, weakInterface, weakDaemon, identity, folder](
                        const TermSession::DaemonTerminalSurfaceSession::Event& event) {
        using Event = TermSession::DaemonTerminalSurfaceSession::Event;
        const auto interface = weakInterface.lock();
        if (!interface) return;
        // A connection that failed: whether its daemon is gone is asked here, off the main
        // thread, before the window hears of it.
        bool daemonGone = false;
        if (std::holds_alternative<Event::ExitObservationFailure>(event.value)) {
            const auto deadline = std::chrono::steady_clock::now() + daemonGoneWait;
            for (auto daemon = weakDaemon.lock(); daemon && !daemonGone;) {
                daemonGone = daemon->sessionEnded(folder, identity.launcherLeaf());
                if (daemonGone || std::chrono::steady_clock::now() >= deadline) break;
                std::this_thread::sleep_for(daemonGoneStep);
            }
        }
        interface->post([weakWindow, weakTickets, identity, event, daemonGone] {
            const auto window = weakWindow.lock();
            if (window) window->handle(event);
            if (window && daemonGone) window->daemonStopped();
            if (!std::holds_alternative<Event::Exit>(event.value)) return;
            const auto tickets = weakTickets.lock();
            if (!tickets) return;
            tickets->remove(identity, [weakWindow](std::optional<Done> removed) {
                if (const auto window = weakWindow.lock())
                    window->ticketRemovalFinished(removed.has_value());
            });
        });
    };
    window->bringToFront();
    session->start(std::move(observer));
}

// Reconnect: listing, chooser, then forget, bring an open window forward, or load the ticket
// and attach. Never takes the lock and never deletes a ticket except through forget.
void PersistentTerminalController::reconnect() {
    if (busy_ || !tickets()) return;
    busy_ = true;
    tickets_->list(whileAlive(self_, [](PersistentTerminalController& self,
                                        std::optional<Listing> listing) {
        if (!listing) return self.finish(savedSessionFailedText);
        self.reconnectListed(*listing);
    }));
}

std::vector<bool> PersistentTerminalController::endedSessions(const Listing& listing) {
    std::vector<std::string> leaves;
    for (const auto& identity : listing.identities) leaves.push_back(identity.launcherLeaf());
    try {
        return daemon_->sessionsEnded(daemon_->sessionsFolder(), leaves);
    } catch (const std::exception&) {
        return std::vector<bool>(leaves.size(), false);
    }
}

void PersistentTerminalController::reconnectListed(const Listing& listing) {
    if (listing.identities.empty()) return finish(noSessionsText);
    const auto ended = endedSessions(listing);
    std::vector<std::string> titles;
    for (const auto& identity : listing.identities)
        titles.push_back(PersistentTerminalSessions::windowTitle(identity));
    const auto choice = interface_->chooseSession(titles, listing.identities, ended, listing.hasMore);
    if (!choice) return finish(nullptr);
    if (choice->forget) return forget(choice->identity);
    const auto chosen = std::find(listing.identities.begin(), listing.identities.end(), choice->identity);
    // No window is open for an ended session: its shell is gone.
    if (chosen != listing.identities.end() && ended[chosen - listing.identities.begin()] &&
        !windows_.contains(choice->identity.account()))
        return finish(endedSessionText);
    if (const auto open = windows_.find(choice->identity.account()); open != windows_.end()) {
        open->second.window->bringToFront();
        return finish(nullptr);
    }
    tickets_->load(choice->identity,
                   whileAlive(self_, [identity = choice->identity](
                                         PersistentTerminalController& self,
                                         std::optional<std::optional<Bytes>> secret) {
                       if (!secret) return self.finish(savedSessionFailedText);
                       self.reconnectLoaded(identity, *secret);
                   }));
}

void PersistentTerminalController::reconnectLoaded(const Identity& identity,
                                                   const std::optional<Bytes>& secret) {
    // A missing or malformed secret is a stale ticket: reported, kept for the user to forget.
    if (!secret || secret->size() != VarekSecurity::SessionDaemonTickets::capabilityLength)
        return finish(savedSessionFailedText);
    try {
        const auto folder = daemon_->sessionsFolder();
        attach(identity, daemon_->endpointDirectory(folder, identity.launcherLeaf()), *secret);
    } catch (const std::exception&) {
        return finish(savedSessionFailedText);
    }
    finish(nullptr);
}

// Forget: only a session that has ended (its socket gone, or its daemon), with no window here,
// under the lock; what its daemon left in the sessions folder goes with it.
void PersistentTerminalController::forget(const Identity& identity) {
    if (hasWindow(identity)) return finish(mayBeRunningText);
    std::shared_ptr<void> reservation;
    bool ended = false;
    try {
        const auto folder = daemon_->sessionsFolder();
        reservation = daemon_->reserve(folder);
        (void)daemon_->endpointDirectory(folder, identity.launcherLeaf());
        ended = daemon_->sessionEnded(folder, identity.launcherLeaf());
        if (ended) daemon_->removeEndedSession(folder, identity.launcherLeaf());
    } catch (const std::exception&) {
        return finish(savedSessionFailedText);
    }
    if (!ended) return finish(mayBeRunningText);
    tickets_->remove(identity, whileAlive(self_, [reservation](PersistentTerminalController& self,
                                                               std::optional<Done> removed) mutable {
        self.finish(removed ? nullptr : savedSessionFailedText);
        reservation.reset();
    }));
}

}  // namespace Ombry
