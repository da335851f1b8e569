#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/dispatch/DispatchSource.h"
#include "common/Locked.h"

namespace TermPTY {

// Owns everything written to one non-blocking descriptor: writes at once on the caller's thread
// when nothing waits, queues what the descriptor cannot take yet (at most 16 MiB) and drains
// the queue from a write source on the given queue. Closing the writer cancels the source,
// whose cancel handler closes the descriptor; nothing else closes it. Every operation runs
// under the writer's lock.
//
// Replies to the program's queries are kept apart from typed input: only a few KiB of them may
// wait behind a program that does not read, that is while the descriptor takes nothing (more
// are dropped whole; a program that reads, however slowly, gets them all), and those still waiting
// when another process group has taken the terminal's foreground are dropped whole, so that a
// program that asked and never read hands nothing to the shell after it.
class PTYWriter final : public std::enable_shared_from_this<PTYWriter> {
public:
    using Bytes = std::span<const std::uint8_t>;

    static constexpr std::size_t maximumWaitingBytes = 16 * 1024 * 1024;
    // Written bytes are cut from the front of the queue once this many have gathered and they
    // are at least half of it.
    static constexpr std::size_t compactionThreshold = 64 * 1024;
    // Replies queued since the descriptor last took bytes beyond this many: further ones are
    // dropped.
    static constexpr std::size_t maximumWaitingReplyBytes = 4 * 1024;

    static std::shared_ptr<PTYWriter> create(int fd,
                                             std::shared_ptr<OmbryDispatch::SerialQueue> queue);

    PTYWriter(const PTYWriter&) = delete;
    PTYWriter& operator=(const PTYWriter&) = delete;

    // False when the writer is not open for input, the bytes do not fit the limit, or a direct
    // write failed (bytes already written stay written).
    bool write(Bytes bytes);
    // All or nothing, never written on the caller's thread.
    bool admit(Bytes bytes);
    // A reply to a query of the program: written like write(), but dropped whole (false) while
    // the replies queued since the descriptor last took bytes and this one would pass
    // maximumWaitingReplyBytes.
    bool writeReply(Bytes bytes);
    // Bytes of replies waiting, not yet taken by the descriptor.
    std::size_t waitingReplyByteCount();
    // The write source's handler.
    void flush();
    void close();
    // Waiting bytes are still written.
    void stopAcceptingInput();
    // Waiting bytes are dropped; later writes are refused.
    void refuseInput();
    std::size_t pendingByteCount();
    // Open, accepting input, not refusing and no write failed (the limit aside).
    bool isOpenForInput();

    // Runs body with the descriptor, under the lock, while the writer is neither closed nor
    // refusing; otherwise answers none without running it.
    template <typename Body>
    auto withOpenDescriptor(Body&& body) -> std::optional<std::invoke_result_t<Body&, int>> {
        return state_.withLock([&](State& s) -> std::optional<std::invoke_result_t<Body&, int>> {
            if (s.closed || s.refusing) return std::nullopt;
            return body(fd_);
        });
    }

private:
    // A reply waiting in `pending` ([start, end)) and the foreground process group it answers.
    struct WaitingReply {
        std::size_t start;
        std::size_t end;
        pid_t group;
    };

    struct State {
        std::vector<std::uint8_t> pending;
        std::deque<WaitingReply> replies;  // in order of their place in pending
        std::size_t repliesSinceProgress = 0;  // bytes of replies queued since a write took any
        std::size_t head = 0;
        bool sourceSuspended = false;
        bool closed = false;
        bool failed = false;
        bool acceptingInput = true;
        bool refusing = false;

        std::size_t waiting() const { return pending.size() - head; }
        std::size_t waitingReplyBytes() const;
        bool openForInput() const { return !closed && !refusing && !failed && acceptingInput; }
    };

    explicit PTYWriter(int fd) : fd_(fd) {}
    void resumeSource(State& s);
    void dropWaiting(State& s);
    // Writes directly while nothing waits; queues the rest. False when a write failed.
    bool writeOrQueue(State& s, Bytes bytes, bool reply);
    // Drops, whole, the waiting replies not yet begun whose process group left the foreground.
    void dropOrphanedReplies(State& s);

    const int fd_;
    OmbryCommon::Locked<State> state_;
    OmbryDispatch::DispatchSource source_;
};

}  // namespace TermPTY
