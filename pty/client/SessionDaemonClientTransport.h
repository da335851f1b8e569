#pragma once

#include <chrono>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pty/DaemonSurfaceTransport.h"
#include "pty/client/CallbackGate.h"
#include "pty/process/PTYWriter.h"
#include "platform/dispatch/DispatchSource.h"
#include "common/Locked.h"
#include "pty/wire/SessionDaemonBytePump.h"
#include "pty/wire/SessionDaemonHandshake.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermPTY {

// The application's transport to a shell inside the session daemon, over one connected daemon
// socket. It proves the capability in its hello, waits for the acceptance, then turns input and
// resizes into frames and daemon frames into callbacks. terminate() detaches: the shell keeps
// running in the daemon for a later transport. All socket work runs on the transport's serial
// queue with a read, a write and a timer source; all state sits behind one lock, which is never
// held while a callback runs. onWriteRejected runs on the writing thread, every other callback
// on the queue. The output of one read turn (at most one pump turn's budget) reaches onOutput
// joined, so a slow consumer costs one callback per turn, not one per frame, and the socket
// keeps moving. A transport serves one connection.
//
// Replies to the program's queries are bounded in flight: a reply is sent only while the reply
// bytes the daemon has not read yet and it stay within maximumReplyBytesInFlight, and while the
// frames waiting to be written leave half the queue to typed input; otherwise it is dropped
// whole, as the terminal's own writer drops replies beyond the few KiB that wait unread (holding
// them here instead would only hand a flood's answers on later, to whoever reads then). So typed
// input and paste, never dropped or held for replies, wait behind at most that many reply bytes,
// and replies never take the room that typed input needs; nor do the reports of the parse, of
// which only the latest waits while the queue is that full.
class SessionDaemonClientTransport final
    : public DaemonSurfaceTransport,
      public std::enable_shared_from_this<SessionDaemonClientTransport> {
public:
    static constexpr const char* queueLabel = "ombry.session-daemon.client";
    // How long the daemon has to accept the hello, and to confirm a detach.
    static constexpr std::chrono::seconds replyDeadline{2};
    static constexpr std::size_t maximumWriteLength = 1'048'576;
    static constexpr std::size_t maximumReplyBytesInFlight = PTYWriter::maximumWaitingReplyBytes;
    // Frames waiting to be written beyond this many take no reply.
    static constexpr std::size_t maximumQueuedReplyFrames =
        SessionDaemonBytePump::maximumQueuedFrames / 2;

    enum class Phase : std::uint8_t {
        idle,
        sendingHello,
        awaitingHello,
        ready,
        detachPending,
        sendingDetach,
        awaitingDetach,
        closed,
    };

    // Throws SessionDaemonHandshake::Failure (authenticationFailed) when the daemon runs as
    // another user than this process's effective user.
    static std::shared_ptr<SessionDaemonClientTransport> create(
        std::shared_ptr<SessionDaemonSocket::Peer> peer,
        SessionDaemonHandshake::Capability capability);

    // Closes the connection without calling any callback; a callback running on the queue is
    // waited for (unless it is the one destroying the transport), so the owner may free what
    // the callbacks touch as soon as it returns.
    ~SessionDaemonClientTransport() override;
    SessionDaemonClientTransport(const SessionDaemonClientTransport&) = delete;
    SessionDaemonClientTransport& operator=(const SessionDaemonClientTransport&) = delete;

    void start() override;
    void write(Bytes bytes) override;
    bool admitInput(Bytes bytes) override;
    bool sendReply(Bytes bytes, const ReplyOrigin& origin) override;
    bool sendParsed(std::uint64_t position, std::uint64_t commandsEndedThrough) override;
    void resize(SessionTransportSize size) override;
    // Detaches once accepted; before that, closes the connection without a detach.
    void terminate() override;

private:
    // Holds the peer, and with it the socket, until both socket sources are cancelled.
    struct PeerOwner {
        std::shared_ptr<SessionDaemonSocket::Peer> peer;
    };

    struct Event {
        enum class Kind : std::uint8_t { output, exit, failure, ready, outputEnded, attachmentClosed };
        Kind kind;
        std::int32_t value = 0;         // exit status or failure code
        SessionDaemonWire::Bytes bytes;  // output
    };
    using Events = std::vector<Event>;
    using Clock = std::chrono::steady_clock;

    struct State {
        State(std::shared_ptr<PeerOwner> owner, SessionDaemonBytePump pump,
              SessionDaemonHandshake::Client handshake)
            : owner(std::move(owner)), pump(std::move(pump)), handshake(std::move(handshake)) {}

        std::shared_ptr<PeerOwner> owner;
        SessionDaemonBytePump pump;
        SessionDaemonHandshake::Client handshake;
        Phase phase = Phase::idle;
        bool outputEnded = false;
        OmbryDispatch::DispatchSource reader;
        OmbryDispatch::DispatchSource writer;
        OmbryDispatch::DispatchSource timer;
        bool writerSuspended = false;
        std::optional<Clock::time_point> deadline;
        std::optional<std::int32_t> writeError;  // a write failed; reading goes on to the end
        // Replies sent that the daemon may not have read yet: where in the written stream each
        // ends, and its length.
        struct ReplyInFlight {
            std::uint64_t end;
            std::size_t length;
        };
        std::deque<ReplyInFlight> repliesInFlight;
        std::size_t replyBytesInFlight = 0;
        std::optional<SessionDaemonWire::Frame::Parsed> heldParsed;  // the latest report, unsent
    };

    SessionDaemonClientTransport(std::shared_ptr<SessionDaemonSocket::Peer> peer,
                                 SessionDaemonHandshake::Capability capability);

    bool admit(Bytes bytes);
    // Queues the frame while ready (none: only whether it would be); false when refused. A
    // reply's length is counted in flight, within the bound.
    bool enqueue(std::optional<SessionDaemonWire::Frame> frame, std::size_t replyLength = 0);
    // Forgets the replies the daemon has read by now (by what the socket still holds) and answers
    // whether one more of the length may be sent.
    static bool roomForReply(State& state, std::size_t length);
    // Queues the report of the parse held back while the queue is past the replies' share.
    void sendHeldParsed(State& state);
    // The socket steps; each returns the events its owner's callbacks are to hear.
    Events readStep();
    Events writeStep();
    Events timerStep();

    void close(State& state, std::optional<Event> finalEvent, Events& events);
    void fail(State& state, std::int32_t code, Events& events);
    bool sendDetach(State& state);
    void startDeadline(State& state);
    void clearDeadline(State& state);
    static bool deadlinePassed(const State& state);
    static void resumeWriter(State& state);
    // Writes queued frames at once on the calling thread while no write turn is pending, as a
    // local terminal writes keystrokes; the write source takes over what the socket refuses.
    static void writeNow(State& state);
    OmbryDispatch::DispatchSource::Handler weakHandler(Events (SessionDaemonClientTransport::*step)());

    // On the queue: hands the events to the callbacks of a transport that may be released
    // meanwhile; the gate keeps it alive while a callback runs.
    static void deliver(const std::weak_ptr<SessionDaemonClientTransport>& weak,
                        const std::function<Events(SessionDaemonClientTransport&)>& produce);
    // Stops at the first callback after which the gate is closed.
    void deliverEntered(Events& events, CallbackGate& gate);
    void deliverLater(Events events);

    const std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    const std::shared_ptr<CallbackGate> gate_ = std::make_shared<CallbackGate>();
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermPTY
