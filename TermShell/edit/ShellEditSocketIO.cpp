/*
 * Waits for socket readiness and reads protocol lines for the accept and the exchange of the
 * channel. readLine tries to receive first and turns to waitReady only when no byte is there; the
 * caller's check runs in the empty slices. Trouble is reported by throwing Failure, which the
 * callers turn into a closed channel or a result.
 */
#include "TermShell/edit/ShellEditSocketIO.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

#include "TermShell/edit/ShellEditChannel.h"
#include "TermShell/edit/ShellEditWire.h"

namespace TermShell::ShellEditSocketIO {

int configure(int descriptor) {
    const int status = ::fcntl(descriptor, F_GETFL);
    // The old flags are read and kept, since F_SETFL replaces the whole set.
    if (status < 0 || ::fcntl(descriptor, F_SETFL, status | O_NONBLOCK) < 0) return errno;
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags < 0 || ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) < 0) return errno;
    return 0;
}

void waitReady(int descriptor, short events, Clock::time_point deadline, const Check& idle) {
    const auto slice = static_cast<int>(ShellEditChannel::pollSlice.count());
    while (true) {
        if (Clock::now() >= deadline) throw Failure(Failure::Case::timeout);
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, slice);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw Failure(Failure::Case::closed);
        }
        if (ready == 0) {
            idle();
            continue;
        }
        // Tested before any hang-up, so a reply sent just before the peer closed can still be
        // read.
        if (entry.revents & events) return;
        throw Failure(Failure::Case::closed);  // POLLERR, POLLHUP or POLLNVAL
    }
}

std::string readLine(int descriptor, Clock::time_point deadline, const Check& idle) {
    std::string line;
    while (true) {
        char byte = 0;
        const auto got = ::recv(descriptor, &byte, 1, MSG_DONTWAIT);
        if (got == 0) throw Failure(Failure::Case::closed);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) throw Failure(Failure::Case::closed);
            waitReady(descriptor, POLLIN, deadline, idle);
            continue;
        }
        if (byte == '\n') return line;
        // With 255 bytes held, an LF is still accepted above but any other byte fails here.
        if (byte < 0x20 || byte > 0x7E || line.size() == ShellEditWire::maximumLineBytes) {
            throw Failure(Failure::Case::protocolFailure);
        }
        line.push_back(byte);
    }
}

}  // namespace TermShell::ShellEditSocketIO
