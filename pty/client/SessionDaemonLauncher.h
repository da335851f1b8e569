#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "common/CaseFailure.h"
#include "common/Locked.h"
#include "pty/process/PTYChild.h"
#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"
#include "pty/wire/SessionDaemonHandshakeCapability.h"
#include "pty/wire/SessionDaemonSocket.h"

// The application's side of starting a persistent session: a fresh capability and a private
// endpoint folder name, the daemon program spawned with the bootstrap record on its standard
// input, its one-line acknowledgement read within a deadline, and its listening socket checked
// before success. Every failure after the spawn is cleaned up, and the endpoint is removed only
// once the daemon's end was observed and only while the files are still the daemon's.
namespace TermPTY::SessionDaemonLauncher {

inline constexpr std::size_t helperPathLimit = 1'024;  // bytes, exclusive
inline constexpr std::size_t capabilityLength = 32;
inline constexpr std::size_t leafRandomLength = 12;  // 16 characters of Base64
// The whole exchange with a starting daemon: writing the record and reading the answer.
inline constexpr std::chrono::seconds exchangeDeadline{4};
// Clean-up: how long the daemon has to end after SIGTERM, then after SIGKILL.
inline constexpr std::chrono::seconds terminationWait{2};
inline constexpr std::chrono::seconds killWait{1};
inline constexpr const char* helperName = "ombry-sessiond";

enum class LaunchFailureCase : std::uint8_t {
    spawn,  // carries the failing call's error number
    invalidHelper,
    invalidRequest,
    entropy,
    bootstrapFailed,
    cleanupUnconfirmed,
    preparedInUse,
    alreadyStarted,
};

class Failure : public OmbryCommon::CaseFailure<LaunchFailureCase, int> {
  public:
    static Failure spawn(int errorNumber) { return Failure(Case::spawn, errorNumber); }
    explicit Failure(Case failureCase) : Failure(failureCase, 0) {}
    // The failing call's error number for spawn; 0 for the other cases.
    int errorNumber() const { return payload(); }
    const char* what() const noexcept override;

  private:
    Failure(Case failureCase, int errorNumber) : CaseFailure(failureCase, errorNumber) {}
};

std::ostream& operator<<(std::ostream& out, const Failure& failure);

// A daemon that acknowledged readiness and listens on its endpoint. Releasing it leaves the
// daemon running; its exit is still watched (and reaped).
class StartedSession final {
  public:
    StartedSession(std::shared_ptr<PTYChild> child, SessionDaemonSocket::Endpoint endpoint,
                   SessionDaemonHandshake::Capability capability);

    pid_t pid() const { return child_->pid(); }
    const SessionDaemonSocket::Endpoint& endpoint() const { return endpoint_; }
    const SessionDaemonHandshake::Capability& capability() const { return capability_; }
    // Asks the daemon once to end (SIGTERM).
    void terminate() { child_->terminate(false); }

  private:
    std::shared_ptr<PTYChild> child_;
    SessionDaemonSocket::Endpoint endpoint_;
    SessionDaemonHandshake::Capability capability_;
};

// Everything a daemon needs, checked, before it is started; start() runs once. Printed as
// "<prepared session daemon launch>", never with the capability or the launch.
class PreparedSession final {
  public:
    PreparedSession(std::string launcherLeaf, SessionDaemonSocket::Endpoint endpoint,
                    SessionDaemonBootstrap::OwnerParent expectedOwner, std::string helperPath,
                    SessionDaemonBootstrap::Launch launch, std::vector<std::uint8_t> capability);

    const std::string& launcherLeaf() const { return launcherLeaf_; }
    const SessionDaemonSocket::Endpoint& endpoint() const { return endpoint_; }
    const SessionDaemonBootstrap::OwnerParent& expectedOwner() const { return expectedOwner_; }
    const std::string& helperPath() const { return helperPath_; }

    // Lends the 32 capability bytes to the body for its duration. Throws preparedInUse while
    // another loan is open, alreadyStarted after start.
    void withCapability(const std::function<void(std::span<const std::uint8_t>)>& body);

    // Spawns the daemon and waits for it (up to the exchange deadline plus the clean-up
    // waits). Throws Failure; a failed start leaves the session spent.
    std::shared_ptr<StartedSession> start();

  private:
    struct Ready {
        std::vector<std::uint8_t> capability;
    };
    struct Borrowing {};
    struct Consumed {};
    using State = std::variant<Ready, Borrowing, Consumed>;

    std::vector<std::uint8_t> take();

    std::string launcherLeaf_;
    SessionDaemonSocket::Endpoint endpoint_;
    SessionDaemonBootstrap::OwnerParent expectedOwner_;
    std::string helperPath_;
    SessionDaemonBootstrap::Launch launch_;
    OmbryCommon::Locked<State> state_;
};

std::ostream& operator<<(std::ostream& out, const PreparedSession& session);

// Checks the program path, draws the capability and the folder name, checks the owner folder
// (the root: the user's own, mode 0700, no ACL) and that the record can be encoded. The launch
// environment is first cut to what the daemon accepts. Nothing is created on disk; the folders
// of killed daemons in the root are swept.
std::shared_ptr<PreparedSession> prepare(const std::string& helperPath,
                                         const std::string& endpointRoot,
                                         SessionDaemonBootstrap::Launch launch);

// prepare, then start.
std::shared_ptr<StartedSession> launch(const std::string& helperPath,
                                       const std::string& endpointRoot,
                                       SessionDaemonBootstrap::Launch launch);

// Bytes from the kernel's random generator; throws entropy.
std::vector<std::uint8_t> randomBytes(std::size_t count);

// The daemon program installed beside this program's executable.
std::string installedHelperPath();

// The paths of the listening Unix sockets of this network namespace, as the kernel lists them.
std::set<std::string> listeningSocketPaths();

// Whether the daemon that made the endpoint's socket is gone: there is no socket, or connecting
// to it is refused. A socket among the listening ones is never connected to, so no live daemon
// is disturbed; only one the list does not show (another namespace's, or a dead one) is probed.
bool daemonGone(const SessionDaemonSocket::Endpoint& endpoint,
                const std::set<std::string>& listening);

// Endpoint folders younger than this are never swept: a daemon may be between creating its
// folder and listening on its socket.
inline constexpr std::chrono::seconds sweepGracePeriod{2};

// Removes what daemons that were killed left in the owner folder: every folder named like a
// launcher leaf, untouched for the grace period, whose socket is missing or refuses connections
// (nothing listens on it). Each goes through removeEndpoint's checks; live sessions and
// anything else stay. prepare() runs it before a new session is prepared.
void sweepDeadEndpoints(const SessionDaemonBootstrap::OwnerParent& owner);

// Removes the socket and the endpoint folder, each only while it is still what the daemon
// made (the user's, socket 0600, folder 0700, in the expected owner folder); gives up silently
// at the first mismatch.
void removeEndpoint(const SessionDaemonBootstrap::OwnerParent& expectedOwner,
                    const SessionDaemonSocket::Endpoint& endpoint);

}  // namespace TermPTY::SessionDaemonLauncher
