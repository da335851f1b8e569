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

#include "common/Locked.h"
#include "platform/dispatch/DispatchSource.h"
#include "pty/process/ByteKinds.h"
#include "pty/process/ReplyOrigin.h"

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
//
// The group a reply belongs to is the one the reader took the output holding its query to come
// from (noteOutputRead records it by position). Where the shell marks its commands, a reply to a
// query in a command's output is dropped once that command's end has been parsed; and while the
// group it is taken for is the shell's own (the output was read only after the command had
// exited and the shell had the terminal back, or a builtin of the shell asked), it goes only
// once all output written before the terminal left line mode has been parsed: the shell writes a
// command's end mark before its line editor takes the terminal, so a reply still waiting then is
// the shell's own. Without such marks only the group rule holds. Output read after the shell
// took the terminal back but taken for the program before it (its tail, see
// OutputGroupAttribution) is the program's where the shell marks no commands; where it does,
// the marks decide as for the shell's own: a question there in a command's output is the
// command's, one outside any (the prompt's, after the end mark) the shell's.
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
    // Changes of the process group that output is taken to come from, kept for this many.
    static constexpr std::size_t trackedOutputGroups = 1024;

    // The shell's process group, when given, is the one whose replies to its commands' queries
    // wait for the output to be parsed. The queue is the one the terminal is read on.
    static std::shared_ptr<PTYWriter> create(int fd,
                                             std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                                             pid_t shellGroup = -1);

    PTYWriter(const PTYWriter&) = delete;
    PTYWriter& operator=(const PTYWriter&) = delete;

    // False when the writer is not open for input, the bytes do not fit the limit, or a direct
    // write failed (bytes already written stay written).
    bool write(Bytes bytes);
    // All or nothing, never written on the caller's thread.
    bool admit(Bytes bytes);
    // A reply to a query of the program: queued and handed on as the terminal's input queue
    // empties; dropped whole (false) when the replies waiting and this one would pass
    // maximumWaitingReplyBytes. It answers the group that the output at its origin's position
    // was taken to come from; without a position, the given group, or the foreground group now
    // when below 0.
    bool writeReply(Bytes bytes, ReplyOrigin origin = {}, pid_t group = -1);
    // The reader, on the writer's queue: count more bytes of output were read, taken to come
    // from the group; with programTail, read once the shell held the terminal again but taken
    // for the program before it.
    void noteOutputRead(std::size_t count, pid_t group, bool programTail = false);
    // The parse side, in the stream's order: the output is parsed up to the position, and every
    // command up to the given number has ended (their waiting replies are dropped).
    void noteOutputParsed(std::uint64_t position, std::uint64_t commandsEndedThrough);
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
        std::uint64_t command = 0;
        // Where the output must be parsed to before it goes (awaitsParse only): the output
        // written when the terminal was last seen out of line mode.
        std::optional<std::uint64_t> parsedTarget;
        // A question outside any command's output in a program's tail: once the output is parsed
        // to here, the shell's if it marks commands (one has ended), else the program's. Until
        // then it neither goes nor is dropped.
        std::optional<std::uint64_t> decidedAt;
    };
    // From `position` on, output was taken to come from `group`.
    struct GroupSince {
        std::uint64_t position;
        pid_t group;
        bool programTail = false;
    };

    struct State {
        std::vector<std::uint8_t> pending;
        ByteKinds pendingKinds;  // of pending's bytes from head
        ByteKinds writtenKinds;  // of the last bytes the descriptor took
        std::deque<WaitingReply> replies;
        std::size_t replyBytes = 0;  // of `replies`
        std::size_t head = 0;
        std::deque<GroupSince> outputGroups;
        std::uint64_t outputRead = 0;
        std::uint64_t outputParsed = 0;
        std::uint64_t commandsEndedThrough = 0;
        bool sourceSuspended = false;
        bool retrySuspended = true;
        bool closed = false;
        bool failed = false;
        bool acceptingInput = true;
        bool refusing = false;

        std::size_t waiting() const { return pending.size() - head; }
        bool openForInput() const { return !closed && !refusing && !failed && acceptingInput; }
    };

    PTYWriter(int fd, pid_t shellGroup) : fd_(fd), shellGroup_(shellGroup) {}
    void resumeSource(State& s);
    void dropWaiting(State& s);
    // Writes directly while nothing waits; queues the rest. False when a write failed.
    bool writeOrQueue(State& s, Bytes bytes, bool reply);
    void noteWritten(State& s, bool reply, std::size_t count);
    // Drops the waiting replies whose process group left the foreground or whose command ended,
    // then hands batches of the rest to the terminal while its input queue is empty; looks again
    // later while any wait. Only on the writer's queue (where the terminal is read, so what was
    // read is known exactly) are replies that await the parse given their target.
    void passReplies(State& s, bool onReaderQueue);
    // A reply to a command's query taken for the shell's own group (or an unknown one).
    bool awaitsParse(const WaitingReply& reply) const;
    static bool parsed(const State& s, const WaitingReply& reply);
    // The group the output at [position, position + length) was read from (a group below 0 when
    // unknown); where it holds several, a program's rather than the shell's (which asks only
    // from its prompt or builtins, not amid a program's output).
    GroupSince groupAt(const State& s, std::uint64_t position, std::uint64_t length) const;

    const int fd_;
    const pid_t shellGroup_;
    OmbryCommon::Locked<State> state_;
    OmbryDispatch::DispatchSource source_;
    OmbryDispatch::DispatchSource replyRetry_;  // a repeating timer, suspended while none wait
};

}  // namespace TermPTY
