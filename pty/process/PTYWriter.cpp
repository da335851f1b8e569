#include "pty/process/PTYWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pty/process/TerminalInputLevel.h"

namespace TermPTY {
namespace {

// A typed line end (or end of file) lets a reader gathering lines take what came before it.
bool endsALine(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t byte) { return byte == '\r' || byte == '\n' || byte == 0x04; });
}

}  // namespace

std::shared_ptr<PTYWriter> PTYWriter::create(int fd,
                                             std::shared_ptr<OmbryDispatch::SerialQueue> queue) {
    auto writer = std::shared_ptr<PTYWriter>(new PTYWriter(fd));
    writer->source_ = OmbryDispatch::DispatchSource::write(queue, fd);
    writer->source_.setEventHandler([weak = std::weak_ptr<PTYWriter>(writer)] {
        if (auto strong = weak.lock()) strong->flush();
    });
    writer->source_.setCancelHandler([fd] { ::close(fd); });
    writer->source_.activate();
    writer->replyRetry_ = OmbryDispatch::DispatchSource::timer(std::move(queue), replyRetryInterval,
                                                               replyRetryInterval);
    writer->replyRetry_.setEventHandler([weak = std::weak_ptr<PTYWriter>(writer)] {
        if (auto strong = weak.lock()) strong->state_.withLock([&](State& s) {
            if (!s.closed) strong->passReplies(s);
        });
    });
    writer->replyRetry_.activate();
    writer->replyRetry_.suspend();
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
    s.replyBytes = 0;
    s.pending.clear();
    s.pendingKinds.clear();
    s.head = 0;
}

void PTYWriter::noteWritten(State& s, bool reply, std::size_t count) {
    s.writtenKinds.append(reply, count);
    s.writtenKinds.keepLast(trackedWrittenBytes);
}

bool PTYWriter::writeOrQueue(State& s, Bytes bytes, bool reply) {
    std::size_t written = 0;
    // Behind the waiting bytes, never ahead of them.
    while (s.waiting() == 0 && written < bytes.size()) {
        ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            noteWritten(s, reply, static_cast<std::size_t>(count));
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
    s.pending.insert(s.pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(written),
                     bytes.end());
    s.pendingKinds.append(reply, bytes.size() - written);
    resumeSource(s);
    return true;
}

void PTYWriter::noteTypedInput(State& s, Bytes bytes) {
    if (endsALine(bytes)) s.repliesInPartialLine = 0;
}

void PTYWriter::passReplies(State& s) {
    if (!s.openForInput()) {
        s.replies.clear();
        s.replyBytes = 0;
    } else if (!s.replies.empty()) {
        const pid_t foreground = ::tcgetpgrp(fd_);
        // Who reads cannot be told (a pipe): nothing is dropped.
        if (foreground >= 0) {
            std::erase_if(s.replies, [&](const WaitingReply& reply) {
                if (reply.group == foreground) return false;
                s.replyBytes -= reply.bytes.size();
                return true;
            });
        }
    }
    // Behind typed input still waiting, the terminal is not empty anyway.
    while (!s.replies.empty() && s.waiting() == 0 && s.openForInput()) {
        const auto level = readTerminalInputLevel(fd_);
        // In a partial line every batch stays until a line is typed: one batch's room in all.
        std::size_t room = replyBatchBytes;
        if (level && level->canonical) {
            room -= std::min(room, s.repliesInPartialLine);
        } else if (level) {
            if (!level->complete || s.writtenKinds.repliesAmongLast(level->unread) > 0) break;
            s.repliesInPartialLine = 0;
        }
        std::vector<std::uint8_t> batch;
        // A reply larger than a batch goes alone, into a line nothing else waits in.
        const bool aloneFits = !level || !level->canonical || s.repliesInPartialLine == 0;
        while (!s.replies.empty() && (batch.size() + s.replies.front().bytes.size() <= room ||
                                      (batch.empty() && aloneFits))) {
            auto& reply = s.replies.front().bytes;
            batch.insert(batch.end(), reply.begin(), reply.end());
            s.replyBytes -= reply.size();
            s.replies.pop_front();
        }
        if (batch.empty()) break;
        if (level && level->canonical) s.repliesInPartialLine += batch.size();
        // Where the level cannot be told, every reply goes as it comes.
        if (!writeOrQueue(s, batch, true)) break;
    }
    const bool retry = !s.replies.empty() && !s.closed;
    if (retry == s.retrySuspended) {
        s.retrySuspended = !retry;
        if (retry) {
            replyRetry_.resume();
        } else {
            replyRetry_.suspend();
        }
    }
}

bool PTYWriter::write(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.size() > maximumWaitingBytes - s.waiting()) return false;
        noteTypedInput(s, bytes);
        return writeOrQueue(s, bytes, false);
    });
}

bool PTYWriter::writeReply(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.empty()) return true;
        if (bytes.size() > maximumWaitingReplyBytes - s.replyBytes) return false;
        s.replies.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ::tcgetpgrp(fd_)});
        s.replyBytes += bytes.size();
        passReplies(s);
        return true;
    });
}

std::size_t PTYWriter::waitingReplyByteCount() {
    return state_.withLock([](State& s) { return s.replyBytes; });
}

bool PTYWriter::admit(Bytes bytes) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.empty()) return true;
        if (bytes.size() > maximumWaitingBytes - s.waiting()) return false;
        noteTypedInput(s, bytes);
        s.pending.insert(s.pending.end(), bytes.begin(), bytes.end());
        s.pendingKinds.append(false, bytes.size());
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
                s.pendingKinds.moveFront(static_cast<std::size_t>(count), s.writtenKinds);
                s.writtenKinds.keepLast(trackedWrittenBytes);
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
            passReplies(s);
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
        if (s.retrySuspended) {
            s.retrySuspended = false;
            replyRetry_.resume();
        }
        replyRetry_.cancel();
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
