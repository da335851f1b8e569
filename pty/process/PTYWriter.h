#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/dispatch/DispatchSource.h"
#include "pty/process/ByteKinds.h"
#include "common/Locked.h"

namespace TermPTY {

// Owns everything written to one non-blocking descriptor: writes at once on the caller's thread
// when nothing waits, queues what the descriptor cannot take yet (at most 16 MiB) and drains
// the queue from a write source on the given queue. Closing the writer cancels the source,
// whose cancel handler closes the descriptor; nothing else closes it. Every operation runs
// under the writer's lock.
//
// Replies to the program's queries are kept apart from typed input, in a queue of their own,
// and handed to the terminal a small batch at a time, only while no reply handed on before is
// unread in its input queue (typed input there does not hold them: a program may read its keys
// before its answer), and never while the terminal gathers lines (a reader there cannot take
// an answer apart from the next typed line): so a program that asks and never reads leaves at
// most one batch in the kernel for whoever reads next. At most a few KiB of replies wait in the
// queue (more are dropped whole, never cut); a reply goes only while its process group holds the
// terminal's foreground, and is dropped once that group has ended. Typed input and paste are
// never held back or dropped for replies, and may pass replies that wait.
class PTYWriter final : public std::enable_shared_from_this<PTYWriter> {
public:
    using Bytes = std::span<const std::uint8_t>;

    static constexpr std::size_t maximumWaitingBytes = 16 * 1024 * 1024;
    // Written bytes are cut from the front of the queue once this many have gathered and they
    // are at least half of it.
    static constexpr std::size_t compactionThreshold = 64 * 1024;
    // Replies waiting in the writer's own queue beyond this many: further ones are dropped.
    static constexpr std::size_t maximumWaitingReplyBytes = 4 * 1024;
    // Most bytes of replies handed to the terminal at once (a larger reply goes alone).
    static constexpr std::size_t replyBatchBytes = 512;
    // How often the terminal's input queue is looked at while replies wait for it to empty.
    static constexpr std::chrono::milliseconds replyRetryInterval{10};
    // The kinds of the last bytes written are kept for this many, more than the kernel holds
    // where it can count them.
    static constexpr std::size_t trackedWrittenBytes = 64 * 1024;

    static std::shared_ptr<PTYWriter> create(int fd,
                                             std::shared_ptr<OmbryDispatch::SerialQueue> queue);

    PTYWriter(const PTYWriter&) = delete;
    PTYWriter& operator=(const PTYWriter&) = delete;

    // False when the writer is not open for input, the bytes do not fit the limit, or a direct
    // write failed (bytes already written stay written).
    bool write(Bytes bytes);
    // All or nothing, never written on the caller's thread.
    bool admit(Bytes bytes);
    // A reply to a query of the program: queued and handed on as the terminal's input queue
    // empties; dropped whole (false) when the replies waiting and this one would pass
    // maximumWaitingReplyBytes.
    // The process group it answers; the foreground group now when below 0.
    bool writeReply(Bytes bytes, pid_t group = -1);
    // Bytes of replies waiting in the writer, not yet handed to the descriptor.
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
    // A reply not yet handed on and the foreground process group it answers.
    struct WaitingReply {
        std::vector<std::uint8_t> bytes;
        pid_t group;
    };

    struct State {
        std::vector<std::uint8_t> pending;
        ByteKinds pendingKinds;  // of pending's bytes from head
        ByteKinds writtenKinds;  // of the last bytes the descriptor took
        std::deque<WaitingReply> replies;
        std::size_t replyBytes = 0;  // of `replies`
        std::size_t head = 0;
        bool sourceSuspended = false;
        bool retrySuspended = true;
        bool closed = false;
        bool failed = false;
        bool acceptingInput = true;
        bool refusing = false;

        std::size_t waiting() const { return pending.size() - head; }
        bool openForInput() const { return !closed && !refusing && !failed && acceptingInput; }
    };

    explicit PTYWriter(int fd) : fd_(fd) {}
    void resumeSource(State& s);
    void dropWaiting(State& s);
    // Writes directly while nothing waits; queues the rest. False when a write failed.
    bool writeOrQueue(State& s, Bytes bytes, bool reply);
    void noteWritten(State& s, bool reply, std::size_t count);
    // Drops the waiting replies whose process group left the foreground, then hands batches of
    // the rest to the terminal while its input queue is empty; looks again later while any wait.
    void passReplies(State& s);

    const int fd_;
    OmbryCommon::Locked<State> state_;
    OmbryDispatch::DispatchSource source_;
    OmbryDispatch::DispatchSource replyRetry_;  // a repeating timer, suspended while none wait
};

}  // namespace TermPTY
