/*
 * Carries the bootstrap record to the daemon and one acknowledgement line back, over two pipes.
 * The application calls write and closes its end; the daemon's read takes the header, the body and
 * the end of file, then hands the bytes to decode. The daemon answers with writeAcknowledgement,
 * and readAcknowledgement collects that line up to the end of file. These entry points first call
 * validatePipe, which also makes the descriptor non-blocking, so that waiting happens in waitFor,
 * where the deadline applies.
 */
#include "pty/wire/SessionDaemonBootstrapPipes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace TermPTY::SessionDaemonBootstrap {

namespace {

constexpr std::string_view readyLine = "OMBRY_SESSION_READY\n";
constexpr std::string_view failedLine = "OMBRY_SESSION_FAILED\n";
constexpr std::size_t longestLine = failedLine.size();

[[noreturn]] void refuse(Failure::Case failureCase) {
    throw Failure(failureCase);
}

// Holds SIGPIPE blocked on the calling thread around pipe writes, so a reader that went away
// gives EPIPE instead of ending the process; a SIGPIPE raised by these writes is consumed.
class SigpipeBlock final {
  public:
    SigpipeBlock() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
        // A SIGPIPE that was already pending is not ours; remembering it keeps the destructor from
        // swallowing it.
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlock() {
        // The signal must be consumed before the old mask returns, since unblocking would deliver
        // it. The zero timeout makes sigtimedwait return at once when nothing is pending.
        if (!wasPending_) {
            const timespec noWait{};
            while (sigtimedwait(&pipeSet_, nullptr, &noWait) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t pipeSet_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

}  // namespace

std::string_view rawValue(Acknowledgement acknowledgement) {
    return acknowledgement == Acknowledgement::ready ? readyLine : failedLine;
}

std::optional<Acknowledgement> acknowledgementFromText(std::string_view text) {
    if (text == readyLine) {
        return Acknowledgement::ready;
    }
    if (text == failedLine) {
        return Acknowledgement::failed;
    }
    return std::nullopt;
}

void validatePipe(int descriptor, AccessMode mode) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode) ||
        status.st_uid != geteuid()) {
        refuse(Failure::Case::invalidPipe);
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1) {
        refuse(Failure::Case::unavailable);
    }
    if ((flags & O_ACCMODE) != static_cast<int>(mode)) {
        refuse(Failure::Case::invalidPipe);
    }
    // Without this, a write larger than the free room in the pipe could block past the deadline
    // even after POLLOUT. The flag belongs to the open file description, so duplicates of the
    // descriptor share it.
    if (fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == -1) {
        refuse(Failure::Case::unavailable);
    }
}

void validateAcknowledgementPipe(int descriptor) {
    validatePipe(descriptor, AccessMode::writeOnly);
}

void waitFor(int descriptor, short events, Deadline deadline) {
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        pollfd entry{descriptor, events, 0};
        // Rounding up matters: with 0.4 ms left, rounding down would give poll a timeout of 0 and
        // spin until the deadline. The cap keeps the value within int; after a timeout or EINTR
        // the loop measures the remaining time again.
        const auto remaining = ceil<milliseconds>(deadline - now).count();
        const int count =
            poll(&entry, 1, static_cast<int>(std::min<long long>(remaining, 1 << 30)));
        // Hang-up and error also end the wait; the read or write that follows then shows what
        // happened.
        if (count > 0) {
            return;
        }
        if (count == -1 && errno != EINTR) {
            break;
        }
    }
    refuse(Failure::Case::unavailable);
}

// The maximum must be at least 1, because a read of zero bytes would look like end of file. EAGAIN
// after a successful poll just leads to another wait under the same deadline.
Bytes readChunk(std::size_t maximum, int descriptor, Deadline deadline) {
    Bytes chunk(maximum);
    for (;;) {
        waitFor(descriptor, POLLIN, deadline);
        const ssize_t count = ::read(descriptor, chunk.data(), maximum);
        if (count >= 0) {
            chunk.resize(static_cast<std::size_t>(count));
            return chunk;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            refuse(Failure::Case::unavailable);
        }
    }
}

Bytes readBody(std::size_t count, int descriptor, Deadline deadline) {
    Bytes body;
    body.reserve(count);
    while (body.size() < count) {
        const Bytes chunk =
            readChunk(std::min(bodyReadChunk, count - body.size()), descriptor, deadline);
        // An empty chunk means that the writer closed early. For a count of 0 the loop does not
        // run and nothing is read.
        if (chunk.empty()) {
            refuse(Failure::Case::malformed);
        }
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    return body;
}

void write(std::span<const std::uint8_t> record, int descriptor, Deadline deadline) {
    validatePipe(descriptor, AccessMode::writeOnly);
    const SigpipeBlock sigpipeBlock;
    std::size_t written = 0;
    while (written < record.size()) {
        waitFor(descriptor, POLLOUT, deadline);
        // A pipe may take only part of the record, so the next round continues behind the bytes
        // already written.
        const ssize_t count = ::write(descriptor, record.data() + written, record.size() - written);
        if (count > 0) {
            // errno is consulted only for a negative count, as a count of 0 does not set it.
            written += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            refuse(Failure::Case::unavailable);
        }
    }
}

Request read(int descriptor) {
    return read(descriptor, std::chrono::steady_clock::now() + readTimeout);
}

Request read(int descriptor, Deadline deadline) {
    validatePipe(descriptor, AccessMode::readOnly);
    Bytes record;
    record.reserve(headerSize);
    while (record.size() < headerSize) {
        const Bytes chunk = readChunk(headerSize - record.size(), descriptor, deadline);
        if (chunk.empty()) {
            refuse(Failure::Case::malformed);
        }
        record.insert(record.end(), chunk.begin(), chunk.end());
    }
    const std::uint32_t length = parseHeader(record);
    const Bytes body = readBody(length, descriptor, deadline);
    record.insert(record.end(), body.begin(), body.end());
    // An empty chunk here means end of file. If the writer keeps its end open without sending
    // more, this wait runs to the deadline and gives unavailable, even though the record is
    // complete.
    if (!readChunk(1, descriptor, deadline).empty()) {
        refuse(Failure::Case::malformed);  // the record must be the last thing on the pipe
    }
    return decode(record);
}

bool writeAcknowledgement(Acknowledgement acknowledgement, int descriptor) noexcept {
    try {
        validateAcknowledgementPipe(descriptor);
    } catch (const Failure&) {
        return false;
    }
    const SigpipeBlock sigpipeBlock;
    const std::string_view line = rawValue(acknowledgement);
    // The line is far below PIPE_BUF, so a non-blocking pipe takes it whole or not at all. A full
    // pipe is not retried and gives false.
    return ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

Acknowledgement readAcknowledgement(int descriptor, Deadline deadline) {
    validatePipe(descriptor, AccessMode::readOnly);
    std::string collected;
    for (;;) {
        // Asking for one byte more than the longest line exposes surplus output. The loop goes on
        // only while at most 21 bytes are collected, so the request is never 0.
        const Bytes chunk = readChunk(longestLine + 1 - collected.size(), descriptor, deadline);
        if (chunk.empty()) {
            break;
        }
        collected.append(chunk.begin(), chunk.end());
        if (collected.size() > longestLine) {
            refuse(Failure::Case::malformed);
        }
    }
    if (const auto acknowledgement = acknowledgementFromText(collected)) {
        return *acknowledgement;
    }
    refuse(Failure::Case::malformed);
}

}  // namespace TermPTY::SessionDaemonBootstrap
