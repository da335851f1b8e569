// ShellEditChannel::exchange: one request sent to the shell and its reply read back, within one
// second, with cancellation and the wake-up of the shell between poll slices.
#include <sys/socket.h>

#include <cerrno>

#include "TermShell/edit/ShellEditChannel.h"
#include "TermShell/edit/ShellEditSocketIO.h"
#include "TermShell/edit/ShellEditWire.h"

namespace TermShell {

namespace {

using ShellEditSocketIO::Failure;

// The request carries times that another process reads, so they come from the system clock; the
// local deadline uses the steady clock, which clock changes do not move.
std::int64_t wallClockMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ShellEditResult::Uncertain uncertainty(Failure::Case failure) {
    switch (failure) {
        case Failure::Case::timeout:
            return ShellEditResult::Uncertain::timeout;
        case Failure::Case::cancelled:
            return ShellEditResult::Uncertain::cancelled;
        case Failure::Case::protocolFailure:
            return ShellEditResult::Uncertain::invalidReply;
        case Failure::Case::closed:
            break;
    }
    return ShellEditResult::Uncertain::connectionLost;
}

}  // namespace

// The count of bytes sent decides how a failure is reported: at zero the edit is certainly not
// delivered, above zero the outcome is uncertain.
ShellEditResult ShellEditChannel::exchange(const ShellBufferEdit& edit,
                                           const std::stop_token& cancellation) {
    using NotSent = ShellEditResult::NotSent;
    // Asked again because the edit may have waited in the queue since replace() checked it.
    if (cancellation.stop_requested()) return ShellEditResult::notSent(NotSent::cancelled);
    const std::string requestID = ShellEditWire::newRequestID();
    const std::string line = ShellEditWire::request(edit, requestID, wallClockMilliseconds());
    if (line.size() > ShellEditWire::maximumRequestBytes) {
        return ShellEditResult::notSent(NotSent::invalidRequest);
    }

    // One deadline covers sending and reading: if sending takes 400 ms, 600 ms are left for the
    // reply.
    const auto deadline = ShellEditSocketIO::Clock::now() + exchangeDeadline;
    // Both are copied out so that the wake-up runs without the lock. If none was stored, the empty
    // function makes checkAndWake fail as closed.
    const auto [peer, wake] = state_.withLock(
        [](State& state) { return std::make_pair(state.peer, state.wake.value_or(Wake{})); });
    const auto check = [&] {
        if (cancellation.stop_requested()) throw Failure(Failure::Case::cancelled);
        if (isClosed()) throw Failure(Failure::Case::closed);
    };
    const auto checkAndWake = [&] {
        check();
        if (!wake || !wake()) throw Failure(Failure::Case::closed);
    };

    std::size_t sent = 0;
    try {
        while (sent < line.size()) {
            check();
            ShellEditSocketIO::waitReady(peer, POLLOUT, deadline, checkAndWake);
            const auto written =
                ::send(peer, line.data() + sent, line.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (written <= 0) throw Failure(Failure::Case::closed);
            // The shell is nudged as soon as the first bytes are in the socket, without waiting
            // for an empty poll slice. A long request may need the shell to read before the rest
            // fits.
            const bool first = sent == 0;
            sent += static_cast<std::size_t>(written);
            if (first) checkAndWake();
        }
        const auto reply = ShellEditWire::reply(
            ShellEditSocketIO::readLine(peer, deadline, checkAndWake), reportingID_, requestID);
        if (!reply) throw Failure(Failure::Case::protocolFailure);
        return *reply;
    } catch (const Failure& failure) {
        // Nothing has entered the stream, so the channel stays usable for the next edit.
        if (sent == 0 && failure.failureCase() == Failure::Case::cancelled) {
            return ShellEditResult::notSent(NotSent::cancelled);
        }
        // After a partial request or an unread reply the stream is out of step: a late answer
        // would be read as the reply to the next request and fail its identifier check.
        close();
        if (sent == 0) return ShellEditResult::notSent(NotSent::closed);
        return ShellEditResult::indeterminate(uncertainty(failure.failureCase()));
    }
}

}  // namespace TermShell
