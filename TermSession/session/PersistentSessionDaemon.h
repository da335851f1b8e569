// Starting a persistent session in the session daemon and attaching to one, for the application,
// which reaches the pseudo-terminal layer only through here. A session is prepared (capability
// and endpoint folder name drawn), its ticket saved by the caller, then started (blocking until
// the daemon acknowledged); attaching connects to its socket, proves the daemon's code and makes
// a daemon-backed session over a client transport.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codesign/CodeDigest.h"
#include "TermSession/session/DaemonTerminalSurfaceSession.h"

namespace TermPTY::SessionDaemonLauncher {
class PreparedSession;
}

namespace TermSession::PersistentSessionDaemon {

// The shell the daemon runs.
struct Launch {
    std::string program;
    std::vector<std::string> arguments;  // argv[0] included
    std::string workingDirectory;
    std::map<std::string, std::string> environment;
    std::uint16_t columns = 80;
    std::uint16_t rows = 24;
};

// A started daemon: its endpoint folder (holding "session.sock") and its capability.
struct Started {
    std::string endpointDirectory;
    std::vector<std::uint8_t> capability;
};

// A failed start; cleanupUnconfirmed: the half-started daemon may still be running.
class StartFailure final : public std::exception {
  public:
    explicit StartFailure(bool cleanupUnconfirmed) : cleanupUnconfirmed_(cleanupUnconfirmed) {}
    bool cleanupUnconfirmed() const { return cleanupUnconfirmed_; }
    const char* what() const noexcept override { return "session daemon start failed"; }

  private:
    bool cleanupUnconfirmed_;
};

// A daemon ready to be started once.
class Prepared {
  public:
    explicit Prepared(std::shared_ptr<TermPTY::SessionDaemonLauncher::PreparedSession> session);
    const std::string& launcherLeaf() const;
    // A copy of the 32 capability bytes.
    std::vector<std::uint8_t> capability() const;
    // Spawns the daemon and blocks until it acknowledged; throws StartFailure.
    Started start();

  private:
    std::shared_ptr<TermPTY::SessionDaemonLauncher::PreparedSession> session_;
};

// Checks the helper, draws capability and leaf, checks the sessions folder; throws the daemon
// layer's failure.
std::shared_ptr<Prepared> prepare(const std::string& helperPath, const std::string& sessionsFolder,
                                  const Launch& launch);

// The endpoint folder of a session inside the sessions folder; throws when the socket path
// breaks the endpoint rules.
std::string endpointDirectory(const std::string& sessionsFolder, const std::string& launcherLeaf);

// How long attach() tries again while the daemon closes the connection because it still serves
// the previous client (one that is letting go, or another instance's).
inline constexpr std::chrono::milliseconds busyRetryWindow{500};
inline constexpr std::chrono::milliseconds busyRetryPause{20};

// Connects to the endpoint, proves that the peer runs the daemon program (same user, the code of
// anchor), and makes an unstarted session of columns × rows over a client transport. Throws the
// daemon layer's failure; a capability that is not 32 bytes throws std::invalid_argument.
std::shared_ptr<DaemonTerminalSurfaceSession> attach(const std::string& endpointDirectory,
                                                     const std::vector<std::uint8_t>& capability,
                                                     const std::string& helperPath,
                                                     const OmbryCodeSign::CodeDigest& anchor,
                                                     std::uint16_t columns, std::uint16_t rows);

}  // namespace TermSession::PersistentSessionDaemon
