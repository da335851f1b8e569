// Tickets in the keyring and sessions in the installed daemon, for the persistent terminals.
#include "TermMux/persistent/PersistentTerminalSystem.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <unistd.h>

#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermMux/persistent/TicketReservation.h"
#include "TermSession/session/PersistentSessionsFolder.h"
#include "platform/codesign/SessionDaemonDigest.h"

namespace TermMux::PersistentTerminal {
namespace {

using Tickets = VarekSecurity::SessionDaemonTickets;

// One worker thread, started on first use from the main thread and joined when the owner goes;
// work still queued then is dropped.
class Worker {
  public:
    // stop abandons queued work, and join waits for the handler that is running now. An owner
    // destroyed during a daemon start therefore blocks until that start returns, and replies of
    // dropped work are never posted.
    ~Worker() {
        if (!pool_) return;
        pool_->stop();
        pool_->join();
    }
    asio::thread_pool& pool() {
        // One thread, so two handlers never run in parallel. The lazy creation has no lock, which
        // is why pool() must be called from one thread only.
        if (!pool_) pool_.emplace(1);
        return *pool_;
    }

  private:
    std::optional<asio::thread_pool> pool_;
};

class KeyringTickets final : public TicketStore {
  public:
    KeyringTickets(Tickets tickets, Post post) : tickets_(std::move(tickets)), post_(std::move(post)) {}

    void list(Reply<Listing> reply) override {
        run([](const Tickets& t) -> asio::awaitable<Listing> { co_return co_await t.list(); },
            std::move(reply));
    }
    void save(const Identity& identity, const Bytes& capability, Reply<Done> reply) override {
        // The identity and the capability are captured by value because the coroutine runs after
        // save has returned, when the caller's references may be gone.
        run(
            [identity, capability](const Tickets& t) -> asio::awaitable<Done> {
                co_await t.store(OmbryCrypto::SymmetricKey(capability), identity);
                co_return Done{};
            },
            std::move(reply));
    }
    void load(const Identity& identity, Reply<std::optional<Bytes>> reply) override {
        run(
            [identity](const Tickets& t) -> asio::awaitable<std::optional<Bytes>> {
                const auto key = co_await t.capability(identity);
                // Fills the inner optional only. A caller of load sees three outcomes: an empty
                // reply for a failure, a reply holding an empty optional when no ticket is stored,
                // and a reply holding the bytes.
                if (!key) co_return std::nullopt;
                co_return Bytes(key->bytes().begin(), key->bytes().end());
            },
            std::move(reply));
    }
    void remove(const Identity& identity, Reply<Done> reply) override {
        run(
            [identity](const Tickets& t) -> asio::awaitable<Done> {
                co_await t.remove(identity);
                co_return Done{};
            },
            std::move(reply));
    }

  private:
    // Any failure of the store, a malformed stored value included, answers nothing.
    template <typename T, typename Operation>
    void run(Operation operation, Reply<T> reply) {
        // The spawned lambda owns its copies of the tickets and the operation, and co_spawn keeps
        // that lambda until the coroutine ends. The reference handed to the operation thus stays
        // valid across each co_await. Nothing captures this, so the work does not depend on the
        // store's members.
        asio::co_spawn(
            worker_.pool(),
            [tickets = tickets_, operation = std::move(operation)]() -> asio::awaitable<T> {
                co_return co_await operation(tickets);
            },
            [post = post_, reply = std::move(reply)](std::exception_ptr failure, T value) {
                std::optional<T> answer;
                // When the coroutine threw, value is merely a default-constructed T, and passing
                // it on would look like a success, such as an empty listing. T must be
                // default-constructible for this completion signature.
                if (!failure) answer = std::move(value);
                // The completion runs on the worker thread; post carries the answer to the main
                // thread, where the reply is called.
                post([reply, answer = std::move(answer)] { reply(answer); });
            });
    }

    Tickets tickets_;
    Post post_;
    Worker worker_;  // last: joined before the rest goes
};

class InstalledDaemon final : public DaemonSide {
  public:
    InstalledDaemon(std::string bundleIdentifier, Post post, std::optional<std::string> helper)
        : bundleIdentifier_(std::move(bundleIdentifier)), post_(std::move(post)), helper_(std::move(helper)) {}

    std::optional<std::string> daemonExecutablePath() override {
        if (!helper_) return TermSession::PersistentSessionsFolder::daemonExecutablePath();
        // A given helper that is not executable answers nothing; there is no fallback to the
        // installed daemon.
        return ::access(helper_->c_str(), X_OK) == 0 ? helper_ : std::nullopt;
    }
    std::string sessionsFolder() override {
        return PersistentTerminalSessions::sessionsFolder(bundleIdentifier_).string();
    }
    std::shared_ptr<void> reserve(const std::string& folder) override {
        // shared_ptr<void> hides the type but keeps the right deleter, so the reservation is
        // destroyed when the last copy goes. A throw from its constructor reaches the caller.
        return std::make_shared<TicketReservation>(folder);
    }
    PreparedStart prepare(const std::string& helperPath, const std::string& folder,
                          const TermSession::PersistentSessionDaemon::Launch& launch) override {
        // Leaf and capability are copied out before anything starts, so the caller can use them
        // ahead of the launch. The closure holds on to the prepared object, which keeps it alive
        // until the start has run, even on another thread.
        auto prepared = TermSession::PersistentSessionDaemon::prepare(helperPath, folder, launch);
        return {prepared->launcherLeaf(), prepared->capability(),
                [prepared] { return prepared->start(); }};
    }
    // The start blocks until the daemon answered: never on the main thread.
    void start(PreparedStart prepared, StartReply reply) override {
        // The closure owns all it needs, including its own copy of post, and does not touch this.
        asio::post(worker_.pool(), [post = post_, prepared = std::move(prepared),
                                     reply = std::move(reply)] {
            std::optional<TermSession::PersistentSessionDaemon::Started> started;
            // Becomes true only through a StartFailure that says so. Any other standard exception
            // leaves it false with no session, and success leaves it false beside a filled one.
            bool cleanupUnconfirmed = false;
            try {
                started = prepared.start();
            } catch (const TermSession::PersistentSessionDaemon::StartFailure& failure) {
                // The exceptions must end here: one that escaped a thread pool's handler would
                // terminate the program. Swallowing them also means that success and failure both
                // go on to post exactly one reply.
                cleanupUnconfirmed = failure.cleanupUnconfirmed();
            } catch (const std::exception&) {
            }
            post([reply, started, cleanupUnconfirmed] { reply(started, cleanupUnconfirmed); });
        });
    }
    std::string endpointDirectory(const std::string& folder, const std::string& leaf) override {
        return TermSession::PersistentSessionDaemon::endpointDirectory(folder, leaf);
    }
    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> attach(
        const std::string& helperPath, const std::string& endpointDirectory,
        const Bytes& capability) override {
        // Runs on the calling thread, unlike start, and lets exceptions through. The endpoint
        // folder comes first and the helper path third, the reverse of this method's own order;
        // both are strings, so the compiler would not notice a swap.
        return TermSession::PersistentSessionDaemon::attach(
            endpointDirectory, capability, helperPath, OmbryCodeSign::sessionDaemonDigest(),
            PersistentTerminalSessions::columns, PersistentTerminalSessions::rows);
    }
    // Uses no member, so calls from a session's queue share no state of this object with the main
    // thread.
    bool sessionEnded(const std::string& folder, const std::string& leaf) override {
        return TermSession::PersistentSessionsFolder::sessionEnded(folder, leaf);
    }
    std::vector<bool> sessionsEnded(const std::string& folder,
                                    const std::vector<std::string>& leaves) override {
        return TermSession::PersistentSessionsFolder::sessionsEnded(folder, leaves);
    }
    void removeEndedSession(const std::string& folder, const std::string& leaf) override {
        TermSession::PersistentSessionsFolder::removeEndedSession(folder, leaf);
    }

  private:
    std::string bundleIdentifier_;
    Post post_;
    std::optional<std::string> helper_;
    // Declared last and so destroyed first: a running start is waited for before the other members
    // go.
    Worker worker_;
};

}  // namespace

std::shared_ptr<TicketStore> keyringTickets(Tickets tickets, Post post) {
    return std::make_shared<KeyringTickets>(std::move(tickets), std::move(post));
}

std::shared_ptr<TicketStore> keyringTickets(const std::string& bundleIdentifier, Post post) {
    namespace Policy = VarekSecurity::KeychainGroupPolicy;
    auto tickets =
        Tickets::systemKeychain(Policy::configuration(Policy::buildSettings(bundleIdentifier)));
    // The null pointer is the only sign that tickets cannot be kept, so the caller has to test for
    // it before use.
    if (!tickets) return nullptr;
    return keyringTickets(std::move(*tickets), std::move(post));
}

std::shared_ptr<DaemonSide> installedDaemon(const std::string& bundleIdentifier, Post post,
                                            std::optional<std::string> helperPath) {
    return std::make_shared<InstalledDaemon>(bundleIdentifier, std::move(post), std::move(helperPath));
}

}  // namespace TermMux::PersistentTerminal
