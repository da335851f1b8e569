// Connecting, writing the request line and reading the reply line within a deadline.
#include "cli/socket/LineExchange.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/OwnedDescriptor.h"

namespace OmbryCLI {
namespace {

using Clock = LineExchange::Clock;
using Failure = LineExchange::Failure;

// Waits for the events; false once the deadline has passed.
bool waitFor(int fd, short events, std::optional<Clock::time_point> deadline) {
    while (true) {
        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return false;
            timeout = int(left.count());
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw Failure(Failure::Case::transfer, errno);
        if (ready == 0) return false;
        return true;  // readable, writable, or closed: the next call tells which
    }
}

// Whether the peer has not yet read all that was sent on the socket (the bytes still queued
// on a Unix stream socket are counted against its sender until the peer reads them).
bool isUnreadByPeer(int fd) {
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0;
}

// Waits out a busy peer: pauses that grow to 50 ms, until the call's deadline (busyPatience
// without one), one limit for every try of the call.
class BusyWait {
  public:
    explicit BusyWait(std::optional<Clock::time_point> deadline)
        : giveUp_(deadline.value_or(Clock::now() + LineExchange::busyPatience)) {}
    // Pauses before the next try; fails as busy once the pause would pass the limit, or did
    // (a loaded machine wakes the caller late).
    void pauseOrGiveUp() {
        using namespace std::chrono_literals;
        turnedAway_ = true;
        if (Clock::now() + pause_ >= giveUp_) throw Failure(Failure::Case::busy, EAGAIN);
        std::this_thread::sleep_for(pause_);
        if (Clock::now() >= giveUp_) throw Failure(Failure::Case::busy, EAGAIN);
        pause_ = std::min<std::chrono::milliseconds>(pause_ * 2, 50ms);
    }
    // The failure of a try whose deadline passed while it waited for the peer: busy when the
    // peer turned this call away before and has not read this try's request either (the try
    // was only waiting its turn), else the peer did not answer in time.
    Failure deadlinePassed(int fd) const {
        if (turnedAway_ && isUnreadByPeer(fd)) return Failure(Failure::Case::busy, EAGAIN);
        return Failure(Failure::Case::timedOut, 0);
    }

  private:
    Clock::time_point giveUp_;
    std::chrono::milliseconds pause_{1};
    bool turnedAway_ = false;
};

// Connects the non-blocking socket. On a Unix socket EAGAIN means the listener's queue is full
// and the connection never started (unlike EINPROGRESS): it is tried again.
void connectWithin(int fd, const sockaddr_un& address, std::optional<Clock::time_point> deadline,
                   BusyWait& busy) {
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EAGAIN) {
            busy.pauseOrGiveUp();
            continue;
        }
        if (errno != EINPROGRESS) throw Failure(Failure::Case::connect, errno);
        if (!waitFor(fd, POLLOUT, deadline)) throw Failure(Failure::Case::timedOut, 0);
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) throw Failure(Failure::Case::connect, error);
        return;
    }
}

}  // namespace

LineExchange::Failure::Failure(Case failureCase, int errorNumber)
    : CaseFailure(failureCase, errorNumber) {
    switch (failureCase) {
        case Case::connect:
            text_ = std::string("cannot connect to Ombry's socket: ") + std::strerror(errorNumber);
            break;
        case Case::busy:
            text_ = "Ombry's socket is busy: its queue of waiting connections stayed full";
            break;
        case Case::transfer:
            text_ = std::string("the connection to Ombry failed: ") + std::strerror(errorNumber);
            break;
        case Case::timedOut:
            text_ = "Ombry did not answer in time";
            break;
        case Case::noReply:
            text_ = "Ombry closed the connection without an answer";
            break;
        case Case::replyTooLong:
            text_ = "Ombry's answer is longer than allowed";
            break;
        case Case::malformedReply:
            text_ = "Ombry's reply could not be read";
            break;
    }
}

namespace {

// The peer closed before it read the request; it may be asked again.
struct Dropped {};

bool isDropped(int error) {
    return error == EPIPE || error == ECONNRESET;
}

// One connection: the reply line, or Dropped when the peer let the request go unread.
std::string exchangeOnce(const sockaddr_un& address, std::string_view line,
                         std::size_t maximumReplyBytes, std::optional<Clock::time_point> deadline,
                         BusyWait& busy) {
    const OmbryCommon::OwnedDescriptor fd{
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (fd.get() < 0) throw Failure(Failure::Case::connect, errno);
    connectWithin(fd.get(), address, deadline, busy);
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t wrote = ::send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLOUT, deadline)) throw busy.deadlinePassed(fd.get());
            continue;
        }
        if (wrote < 0 && isDropped(errno)) throw Dropped{};
        if (wrote <= 0) throw Failure(Failure::Case::transfer, wrote < 0 ? errno : EPIPE);
        sent += std::size_t(wrote);
    }
    std::string reply;
    std::array<char, 4096> chunk{};
    while (true) {
        const auto end = reply.find('\n');
        if (end != std::string::npos) {
            reply.resize(end);
            return reply;
        }
        if (reply.size() > maximumReplyBytes) throw Failure(Failure::Case::replyTooLong, 0);
        const ssize_t got = ::recv(fd.get(), chunk.data(), chunk.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLIN, deadline)) throw busy.deadlinePassed(fd.get());
            continue;
        }
        // A Unix socket resets only when its peer closed with the request still unread.
        if (got < 0 && errno == ECONNRESET && reply.empty()) throw Dropped{};
        if (got < 0) throw Failure(Failure::Case::transfer, errno);
        if (got == 0) throw Failure(Failure::Case::noReply, 0);
        reply.append(chunk.data(), std::size_t(got));
    }
}

}  // namespace

std::string LineExchange::exchange(const std::string& socketPath, std::string_view line,
                                   std::size_t maximumReplyBytes,
                                   std::optional<Clock::time_point> deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() > maximumPathBytes)
        throw Failure(Failure::Case::connect, ENAMETOOLONG);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    BusyWait busy(deadline);
    while (true) {
        try {
            return exchangeOnce(address, line, maximumReplyBytes, deadline, busy);
        } catch (const Dropped&) {
            busy.pauseOrGiveUp();
        }
    }
}

}  // namespace OmbryCLI
