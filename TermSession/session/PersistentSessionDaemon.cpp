// The application's way into the session daemon's launcher, socket and client transport.
#include "TermSession/session/PersistentSessionDaemon.h"

#include <stdexcept>
#include <thread>

#include "pty/client/SessionDaemonClientTransport.h"
#include "pty/client/SessionDaemonLauncher.h"
#include "pty/client/SessionDaemonPeerIdentity.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermSession::PersistentSessionDaemon {

namespace Launcher = TermPTY::SessionDaemonLauncher;

Prepared::Prepared(std::shared_ptr<Launcher::PreparedSession> session)
    : session_(std::move(session)) {}

const std::string& Prepared::launcherLeaf() const { return session_->launcherLeaf(); }

// The bytes are copied while they are lent, so the result is the caller's own and stays valid
// after the callback.
std::vector<std::uint8_t> Prepared::capability() const {
    std::vector<std::uint8_t> bytes;
    session_->withCapability(
        [&](std::span<const std::uint8_t> lent) { bytes.assign(lent.begin(), lent.end()); });
    return bytes;
}

// Launch errors leave as StartFailure, whose flag is true only when cleanup could not be
// confirmed. The launcher's own failure is caught first, because the general handler below would
// report it as false.
Started Prepared::start() {
    try {
        const auto started = session_->start();
        const auto capability = started->capability().bytes();
        return {started->endpoint().directory,
                std::vector<std::uint8_t>(capability.begin(), capability.end())};
    } catch (const Launcher::Failure& failure) {
        throw StartFailure(failure.failureCase() == Launcher::LaunchFailureCase::cleanupUnconfirmed);
    } catch (const std::exception&) {
        throw StartFailure(false);
    }
}

std::shared_ptr<Prepared> prepare(const std::string& helperPath, const std::string& sessionsFolder,
                                  const Launch& launch) {
    TermPTY::SessionDaemonBootstrap::Launch description;
    description.executable = launch.program;
    description.arguments = launch.arguments;
    description.workingDirectory = launch.workingDirectory;
    description.environment = launch.environment;
    // Only the column and row counts come from the launch description; the other two grid values
    // start at 0.
    description.grid = {launch.columns, launch.rows, 0, 0};
    return std::make_shared<Prepared>(Launcher::prepare(helperPath, sessionsFolder, description));
}

// The joined path goes through Endpoint, so the caller gets the directory in the form Endpoint
// keeps it.
std::string endpointDirectory(const std::string& sessionsFolder, const std::string& launcherLeaf) {
    return TermPTY::SessionDaemonSocket::Endpoint(sessionsFolder + "/" + launcherLeaf).directory;
}

// The order matters: the capability is checked before any connection is made, and the transport
// receives it only after the peer has passed verification. The session comes back idle, so the
// caller must still call start with an observer.
std::shared_ptr<DaemonTerminalSurfaceSession> attach(const std::string& endpointDirectory,
                                                     const std::vector<std::uint8_t>& capability,
                                                     const std::string& helperPath,
                                                     const OmbryCodeSign::CodeDigest& anchor,
                                                     std::uint16_t columns, std::uint16_t rows) {
    const auto proof = TermPTY::SessionDaemonHandshake::Capability::make(capability);
    if (!proof) throw std::invalid_argument("capability is not 32 bytes");
    namespace PeerIdentity = TermPTY::SessionDaemonPeerIdentity;
    const TermPTY::SessionDaemonSocket::Endpoint endpoint(endpointDirectory);
    const auto retryUntil = std::chrono::steady_clock::now() + busyRetryWindow;
    std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> peer;
    for (;;) {
        // Each try uses a new connection, as the one before was closed. A failure of connect
        // itself is not retried and goes straight to the caller.
        peer = endpoint.connect();
        try {
            PeerIdentity::verify(*peer, helperPath, anchor);
            break;
        } catch (const PeerIdentity::Failure& failure) {
            // Only a connection closed during verification is tried again; any other verification
            // failure is final at once. The deadline is looked at after a failed try, so at least
            // one try is made, and the last may begin up to one pause after the window ends.
            if (failure.failureCase() != PeerIdentity::Failure::Case::connectionClosed ||
                std::chrono::steady_clock::now() >= retryUntil) {
                throw;
            }
        }
        std::this_thread::sleep_for(busyRetryPause);
    }
    // The transport gets the very peer that was verified; connecting anew here would leave the
    // check saying nothing about the connection in use.
    auto transport = TermPTY::SessionDaemonClientTransport::create(peer, *proof);
    return DaemonTerminalSurfaceSession::create(columns, rows, std::move(transport));
}

}  // namespace TermSession::PersistentSessionDaemon
