#include "pty/process/PTYWriter.h"

#include <unistd.h>

#include <cerrno>

namespace TermPTY {

std::shared_ptr<PTYWriter> PTYWriter::create(int fd,
                                             std::shared_ptr<OmbryDispatch::SerialQueue> queue) {
    auto writer = std::shared_ptr<PTYWriter>(new PTYWriter(fd));
    writer->source_ = OmbryDispatch::DispatchSource::write(std::move(queue), fd);
    writer->source_.setEventHandler([weak = std::weak_ptr<PTYWriter>(writer)] {
        if (auto strong = weak.lock()) strong->flush();
    });
    writer->source_.setCancelHandler([fd] { ::close(fd); });
    writer->source_.activate();
    return writer;
}

void PTYWriter::resumeSource(State& s) {
    if (s.sourceSuspended) {
        s.sourceSuspended = false;
        source_.resume();
    }
}

void PTYWriter::dropWaiting(State& s) {
    s.pending.clear();
    s.head = 0;
}

bool PTYWriter::write(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.size() > maximumWaitingBytes - s.waiting()) return false;
        if (s.waiting() > 0) {
            // Behind the waiting bytes, never ahead of them.
            s.pending.insert(s.pending.end(), bytes.begin(), bytes.end());
            resumeSource(s);
            return true;
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                s.pending.insert(s.pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(written),
                                 bytes.end());
                resumeSource(s);
                return true;
            } else {
                s.failed = true;
                return false;
            }
        }
        return true;
    });
}

bool PTYWriter::admit(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.empty()) return true;
        if (bytes.size() > maximumWaitingBytes - s.waiting()) return false;
        s.pending.insert(s.pending.end(), bytes.begin(), bytes.end());
        resumeSource(s);
        return true;
    });
}

void PTYWriter::flush() {
    state_.withLock([&](State& s) {
        if (s.closed) return;
        while (s.waiting() > 0) {
            ssize_t count = ::write(fd_, s.pending.data() + s.head, s.waiting());
            if (count > 0) {
                s.head += static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                dropWaiting(s);
                s.failed = true;
            }
        }
        if (s.waiting() == 0) {
            s.pending = {};
            s.head = 0;
            if (!s.sourceSuspended) {
                s.sourceSuspended = true;
                source_.suspend();
            }
        } else if (s.head >= compactionThreshold && 2 * s.head >= s.pending.size()) {
            s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(s.head));
            s.head = 0;
        }
    });
}

void PTYWriter::close() {
    state_.withLock([&](State& s) {
        if (s.closed) return;
        s.closed = true;
        dropWaiting(s);
        // A suspended source would hold its cancel handler back.
        resumeSource(s);
        source_.cancel();
    });
}

void PTYWriter::stopAcceptingInput() {
    state_.withLock([](State& s) { s.acceptingInput = false; });
}

void PTYWriter::refuseInput() {
    state_.withLock([&](State& s) {
        s.acceptingInput = false;
        s.refusing = true;
        dropWaiting(s);
    });
}

std::size_t PTYWriter::pendingByteCount() {
    return state_.withLock([](State& s) { return s.waiting(); });
}

bool PTYWriter::isOpenForInput() {
    return state_.withLock([](State& s) { return s.openForInput(); });
}

}  // namespace TermPTY
