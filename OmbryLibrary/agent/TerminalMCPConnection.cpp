#include "OmbryLibrary/agent/TerminalMCPConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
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
        return (watched.revents & events) != 0 && Clock::now() < deadline_;
    }
    return false;
}

std::optional<std::string> TerminalMCPConnection::readLine() {
    std::array<char, readBufferBytes> buffer{};
    std::string line;
    for (;;) {
        if (line.size() >= readBufferBytes) return std::nullopt;
        if (!waitUntilReady(POLLIN)) return std::nullopt;
        const ssize_t received =
            ::recv(descriptor_, buffer.data(), readBufferBytes - line.size(), 0);
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return std::nullopt;
        }
        if (received == 0) return std::nullopt;
        line.append(buffer.data(), static_cast<std::size_t>(received));
        const auto feed = line.find('\n');
        if (feed == std::string::npos) continue;
        if (feed + 1 != line.size()) return std::nullopt;  // bytes after the line
        line.pop_back();
        return line;
    }
}

bool TerminalMCPConnection::write(std::string_view bytes,
                                  const std::shared_ptr<TerminalMCPApproval>& approval) {
    if (bytes.size() > maximumAnswerBytes) return false;
    while (!bytes.empty()) {
        if (!waitUntilReady(POLLOUT)) return false;
        int sendError = 0;
        auto send = [&] {
            const ssize_t count = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace OmbryLibrary
