// ShellEditChannel::accept: takes the one connection of the shell process and its greeting.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "TermShell/edit/ShellEditChannel.h"
#include "TermShell/edit/ShellEditSocketIO.h"
#include "TermShell/edit/ShellEditWire.h"

namespace TermShell {

namespace {

using ShellEditSocketIO::Failure;

// Only the shell itself: the same user and exactly the shell's process id.
bool isShell(int connection, pid_t shellProcessID) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::getuid() && peer.pid == shellProcessID;
}

}  // namespace

void ShellEditChannel::accept(pid_t shellProcessID) {
    const auto deadline = ShellEditSocketIO::Clock::now() + acceptDeadline;
    const auto stopWhenClosed = [this] {
        if (isClosed()) throw Failure(Failure::Case::closed);
    };
    try {
        int connection = -1;
        for (int attempts = 1;; ++attempts) {
            stopWhenClosed();
            ShellEditSocketIO::waitReady(listener_, POLLIN, deadline, stopWhenClosed);
            connection = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection >= 0 && isShell(connection, shellProcessID)) break;
            if (connection >= 0) {
                ::close(connection);  // a stranger: closed without a word
            } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                throw Failure(Failure::Case::closed);
            }
            if (attempts >= maximumAcceptAttempts) throw Failure(Failure::Case::closed);
        }
        state_.withLock([&](State& state) { state.peer = connection; });
        // From now on the socket cannot be reached by its path.
        ::unlink(socketPath_.c_str());
        if (ShellEditSocketIO::readLine(connection, deadline, stopWhenClosed) !=
            ShellEditWire::greeting(reportingID_)) {
            throw Failure(Failure::Case::protocolFailure);
        }
        state_.withLock([](State& state) {
            if (!state.closed) state.ready = true;
        });
    } catch (const Failure&) {
        close();
    }
}

}  // namespace TermShell
