#include "pty/process/PTYWriter.h"

#include <unistd.h>

#include <algorithm>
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
    s.replies.clear();
    s.repliesSinceProgress = 0;
    s.pending.clear();
    s.head = 0;
}

std::size_t PTYWriter::State::waitingReplyBytes() const {
    std::size_t total = 0;
    for (const auto& reply : replies) total += reply.end - std::max(reply.start, head);
    return total;
}

bool PTYWriter::writeOrQueue(State& s, Bytes bytes, bool reply) {
    std::size_t written = 0;
    // Behind the waiting bytes, never ahead of them.
    while (s.waiting() == 0 && written < bytes.size()) {
        ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            s.failed = true;
            return false;
        }
    }
    if (written == bytes.size()) return true;
    const std::size_t start = s.pending.size();
    s.pending.insert(s.pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(written),
                     bytes.end());
    // A reply already begun is finished whatever happens: it is no longer one to drop.
    if (reply && written == 0) s.replies.push_back({start, s.pending.size(), ::tcgetpgrp(fd_)});
    resumeSource(s);
    return true;
}

void PTYWriter::dropOrphanedReplies(State& s) {
    if (s.replies.empty()) return;
    const pid_t foreground = ::tcgetpgrp(fd_);
    if (foreground < 0) return;  // who reads cannot be told: nothing is dropped
    const auto orphaned = [&](const WaitingReply& reply) {
        return reply.start >= s.head && reply.group != foreground;
    };
    if (std::none_of(s.replies.begin(), s.replies.end(), orphaned)) return;
    std::vector<std::uint8_t> kept;
    kept.reserve(s.waiting());
    std::deque<WaitingReply> keptReplies;
    std::size_t from = s.head;
    for (const auto& reply : s.replies) {
        const std::size_t start = std::max(reply.start, s.head);
        kept.insert(kept.end(), s.pending.begin() + static_cast<std::ptrdiff_t>(from),
                    s.pending.begin() + static_cast<std::ptrdiff_t>(start));
        from = reply.end;
        if (orphaned(reply)) continue;
        const std::size_t keptStart = kept.size();
        kept.insert(kept.end(), s.pending.begin() + static_cast<std::ptrdiff_t>(start),
                    s.pending.begin() + static_cast<std::ptrdiff_t>(reply.end));
        keptReplies.push_back({keptStart, kept.size(), reply.group});
    }
    kept.insert(kept.end(), s.pending.begin() + static_cast<std::ptrdiff_t>(from), s.pending.end());
    s.pending = std::move(kept);
    s.replies = std::move(keptReplies);
    s.head = 0;
}

bool PTYWriter::write(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.size() > maximumWaitingBytes - s.waiting()) return false;
        return writeOrQueue(s, bytes, false);
    });
}

bool PTYWriter::writeReply(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.empty()) return true;
        if (s.waiting() > 0) {
            dropOrphanedReplies(s);
            if (bytes.size() > maximumWaitingReplyBytes - std::min(maximumWaitingReplyBytes,
                                                                   s.repliesSinceProgress))
                return false;
        }
        if (bytes.size() > maximumWaitingBytes - s.waiting()) return false;
        const std::size_t before = s.waiting();
        if (!writeOrQueue(s, bytes, true)) return false;
        s.repliesSinceProgress += s.waiting() - before;
        return true;
    });
}

std::size_t PTYWriter::waitingReplyByteCount() {
    return state_.withLock([](State& s) { return s.waitingReplyBytes(); });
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
        dropOrphanedReplies(s);
        while (s.waiting() > 0) {
            ssize_t count = ::write(fd_, s.pending.data() + s.head, s.waiting());
            if (count > 0) {
                s.head += static_cast<std::size_t>(count);
                s.repliesSinceProgress = 0;  // the program reads
                while (!s.replies.empty() && s.replies.front().end <= s.head) s.replies.pop_front();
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
            s.replies.clear();
            s.head = 0;
            if (!s.sourceSuspended) {
                s.sourceSuspended = true;
                source_.suspend();
            }
        } else if (s.head >= compactionThreshold && 2 * s.head >= s.pending.size()) {
            s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(s.head));
            for (auto& reply : s.replies) {
                reply.start -= std::min(reply.start, s.head);
                reply.end -= s.head;
            }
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
