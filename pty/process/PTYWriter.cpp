#include "pty/process/PTYWriter.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pty/process/TerminalInputLevel.h"

namespace TermPTY {

std::shared_ptr<PTYWriter> PTYWriter::create(int fd,
                                             std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                                             pid_t shellGroup) {
    auto writer = std::shared_ptr<PTYWriter>(new PTYWriter(fd, shellGroup));
    writer->source_ = OmbryDispatch::DispatchSource::write(queue, fd);
    writer->source_.setEventHandler([weak = std::weak_ptr<PTYWriter>(writer)] {
        if (auto strong = weak.lock()) strong->flush();
    });
    writer->source_.setCancelHandler([fd] { ::close(fd); });
    writer->source_.activate();
    writer->replyRetry_ = OmbryDispatch::DispatchSource::timer(std::move(queue), replyRetryInterval,
                                                               replyRetryInterval);
    writer->replyRetry_.setEventHandler([weak = std::weak_ptr<PTYWriter>(writer)] {
        if (auto strong = weak.lock())
            strong->state_.withLock([&](State& s) {
                if (!s.closed) strong->passReplies(s, true);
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

bool PTYWriter::awaitsParse(const WaitingReply& reply) const {
    return reply.command != 0 && shellGroup_ > 0 && (reply.group < 0 || reply.group == shellGroup_);
}

bool PTYWriter::parsed(const State& s, const WaitingReply& reply) {
    return reply.parsedTarget && s.outputParsed >= *reply.parsedTarget;
}

PTYWriter::GroupSince PTYWriter::groupAt(const State& s, std::uint64_t position,
                                         std::uint64_t length) const {
    auto since = std::upper_bound(
        s.outputGroups.begin(), s.outputGroups.end(), position,
        [](std::uint64_t at, const GroupSince& record) { return at < record.position; });
    if (since == s.outputGroups.begin()) return {position, -1};
    for (auto record = std::prev(since);
         record != s.outputGroups.end() &&
         (record == std::prev(since) || record->position < position + length);
         ++record)
        if (record->group != shellGroup_) return *record;
    return *std::prev(since);
}

void PTYWriter::passReplies(State& s, bool onReaderQueue) {
    // Who reads cannot be told (a pipe) below 0: every reply goes as for the foreground.
    const pid_t foreground = s.replies.empty() ? -1 : ::tcgetpgrp(fd_);
    const auto answersForeground = [&](const WaitingReply& reply) {
        return foreground < 0 || reply.group < 0 || reply.group == foreground;
    };
    for (auto& reply : s.replies) {
        if (!reply.decidedAt || s.outputParsed < *reply.decidedAt) continue;
        if (s.commandsEndedThrough > 0) reply.group = shellGroup_;
        reply.decidedAt.reset();
    }
    if (!s.openForInput()) {
        s.replies.clear();
        s.replyBytes = 0;
    } else {
        // A reply whose program or command has ended goes with it; one of a program that lives on
        // out of the foreground (a stopped job, a command it runs meanwhile) waits for it to come
        // back.
        pid_t known = -1;
        bool knownGone = false;
        std::erase_if(s.replies, [&](const WaitingReply& reply) {
            bool gone = reply.command != 0 && reply.command <= s.commandsEndedThrough;
            if (!gone && !reply.decidedAt && foreground >= 0 && !answersForeground(reply)) {
                if (reply.group != known) {
                    known = reply.group;
                    knownGone = ::kill(-reply.group, 0) != 0 && errno == ESRCH;
                }
                gone = knownGone;
            }
            if (gone) s.replyBytes -= reply.bytes.size();
            return gone;
        });
    }
    const auto mayGo = [&](const WaitingReply& reply) {
        return !reply.decidedAt && answersForeground(reply) &&
               (!awaitsParse(reply) || parsed(s, reply));
    };
    // Behind typed input still waiting, the terminal is not empty anyway; in order, so a reply
    // waiting for its program holds back those behind it.
    while (!s.replies.empty() && s.waiting() == 0 && s.openForInput() &&
           !s.replies.front().decidedAt && answersForeground(s.replies.front())) {
        const auto level = readTerminalInputLevel(fd_);
        // The level tells of the group that held the terminal while it was read: one that left
        // meanwhile (a program ending, its shell reading next) leaves the replies for the next
        // look, which drops them with it.
        if (foreground >= 0 && ::tcgetpgrp(fd_) != foreground) break;
        // A terminal gathering lines hands a reader nothing before a line ends: a reply there
        // could only reach whoever reads next, mixed into a typed line. It waits for the mode
        // to change, or is dropped with its program.
        if (level && (level->canonical || !level->complete ||
                      s.writtenKinds.repliesAmongLast(level->unread) > 0))
            break;
        if (awaitsParse(s.replies.front()) && !parsed(s, s.replies.front())) {
            // The terminal is out of line mode now: whatever the shell wrote before its line
            // editor took it (a command's end mark) is read by now or waits unread at the master.
            const auto unread = onReaderQueue && level ? unreadTerminalOutput(fd_) : std::nullopt;
            if (!unread) break;
            for (auto& reply : s.replies)
                if (awaitsParse(reply) && !reply.parsedTarget)
                    reply.parsedTarget = s.outputRead + *unread;
            if (!parsed(s, s.replies.front())) break;
        }
        std::vector<std::uint8_t> batch;
        while (
            !s.replies.empty() && mayGo(s.replies.front()) &&
            (batch.empty() || batch.size() + s.replies.front().bytes.size() <= replyBatchBytes)) {
            auto& reply = s.replies.front().bytes;
            batch.insert(batch.end(), reply.begin(), reply.end());
            s.replyBytes -= reply.size();
            s.replies.pop_front();
        }
        if (batch.empty()) break;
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
        return writeOrQueue(s, bytes, false);
    });
}

bool PTYWriter::writeReply(Bytes bytes, ReplyOrigin origin, pid_t group) {
    return state_.withLock([&](State& s) {
        if (!s.openForInput()) return false;
        if (bytes.empty()) return true;
        if (origin.command != 0 && origin.command <= s.commandsEndedThrough) return false;
        if (bytes.size() > maximumWaitingReplyBytes - s.replyBytes) return false;
        std::optional<std::uint64_t> decidedAt;
        if (origin.outputPosition) {
            const GroupSince taken = groupAt(s, *origin.outputPosition, origin.outputLength);
            group = taken.group;
            // In a program's tail, the shell's marks decide where it prints them; outside any
            // command's output before the first end mark is known, the parse of its chunk tells.
            if (taken.programTail && shellGroup_ > 0) {
                if (origin.command != 0 || s.commandsEndedThrough > 0) {
                    group = shellGroup_;
                } else {
                    decidedAt = *origin.outputPosition + origin.outputLength;
                }
            }
        }
        if (group < 0 && !origin.outputPosition) group = ::tcgetpgrp(fd_);
        s.replies.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), group,
                             origin.command, {}, decidedAt});
        s.replyBytes += bytes.size();
        passReplies(s, false);
        return true;
    });
}

void PTYWriter::noteOutputRead(std::size_t count, pid_t group, bool programTail) {
    state_.withLock([&](State& s) {
        if (s.outputGroups.empty() || s.outputGroups.back().group != group ||
            s.outputGroups.back().programTail != programTail) {
            s.outputGroups.push_back({s.outputRead, group, programTail});
            // The oldest go first; those wholly before what was parsed are of no more use.
            while (s.outputGroups.size() > trackedOutputGroups ||
                   (s.outputGroups.size() > 1 && s.outputGroups[1].position <= s.outputParsed))
                s.outputGroups.pop_front();
        }
        s.outputRead += count;
    });
}

void PTYWriter::noteOutputParsed(std::uint64_t position, std::uint64_t commandsEndedThrough) {
    state_.withLock([&](State& s) {
        s.outputParsed = std::max(s.outputParsed, position);
        s.commandsEndedThrough = std::max(s.commandsEndedThrough, commandsEndedThrough);
        if (!s.replies.empty() && !s.closed) passReplies(s, false);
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
            passReplies(s, true);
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
