/*
 * Writes one answer by alternating between a bounded wait for room and a single send() until no
 * bytes are left. With an approval, each send() runs inside whileLive(), so a revocation between
 * two sends leaves the rest unsent.
 */
#include "OmbryLibrary/agent/TerminalMCPConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "OmbryLibrary/agent/TerminalMCPApproval.h"

namespace OmbryLibrary {

bool TerminalMCPConnection::isStopped() {
    return stopped_.withLock([](bool& stopped) { return stopped; });
}

bool TerminalMCPConnection::waitUntilReady(short events) {
    while (Clock::now() < deadline_ && !isStopped()) {
        pollfd watched{descriptor_, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(pollStep.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (ready == 0) continue;
        // A wake-up that reports just an error or hang-up lacks the requested event and counts as
        // failure.
        return (watched.revents & events) != 0 && Clock::now() < deadline_;
    }
    return false;
}

bool TerminalMCPConnection::write(std::string_view bytes,
                                  const std::shared_ptr<TerminalMCPApproval>& approval) {
    if (bytes.size() > maximumAnswerBytes) return false;
    while (!bytes.empty()) {
        if (!waitUntilReady(POLLOUT)) return false;
        int sendError = 0;
        auto send = [&] {
            const ssize_t count = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // Saved at once, because the approval's lock is released before the error is examined
            // and that could change errno.
            sendError = errno;
            return count;
        };
        ssize_t sent;
        if (approval) {
            auto result = approval->whileLive(Clock::now(), send);
            if (std::holds_alternative<TerminalMCPApproval::NotLive>(result)) return false;
            sent = std::get<ssize_t>(result);
        } else {
            sent = send();
        }
        if (sent < 0) {
            if (sendError == EINTR || sendError == EAGAIN || sendError == EWOULDBLOCK) continue;
            return false;
        }
        if (sent == 0) return false;
        // A send may be partial: if 4096 of 5000 bytes went out, the next round sends the
        // remaining 904.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace OmbryLibrary
