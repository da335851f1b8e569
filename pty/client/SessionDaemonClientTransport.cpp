/*
 * Runs the client side of a daemon connection as a phase machine behind a single lock. The public
 * calls check the phase, put frames through the handshake and into the pump, and flush at once if
 * the writer sleeps. The read, write and timer steps run on the queue, change the state under the
 * lock and return what happened as a list of events. The callbacks for these events run
 * afterwards, outside the lock and inside the gate. The endings meet in close(), and helpers that
 * take a State& expect the lock to be held already.
 */
#include "pty/client/SessionDaemonClientTransport.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace TermPTY {

namespace {

using Frame = SessionDaemonWire::Frame;
using Pump = SessionDaemonBytePump;
using HandshakeFailure = SessionDaemonHandshake::Failure;

}  // namespace

// The object must be owned by a shared_ptr because the handlers made later use weak_from_this();
// the private constructor rules out std::make_shared here.
std::shared_ptr<SessionDaemonClientTransport> SessionDaemonClientTransport::create(
    std::shared_ptr<SessionDaemonSocket::Peer> peer,
    SessionDaemonHandshake::Capability capability) {
    return std::shared_ptr<SessionDaemonClientTransport>(
        new SessionDaemonClientTransport(std::move(peer), capability));
}

// The peer is copied, not moved, into PeerOwner because the next two initializers still read the
// descriptor and the user id from it.
SessionDaemonClientTransport::SessionDaemonClientTransport(
    std::shared_ptr<SessionDaemonSocket::Peer> peer, SessionDaemonHandshake::Capability capability)
    : queue_(OmbryDispatch::SerialQueue::create(queueLabel)),
      state_(State{
          std::make_shared<PeerOwner>(PeerOwner{peer}),
          Pump(Pump::IO::overDescriptor(peer->fileDescriptor())),
          SessionDaemonHandshake::Client(static_cast<std::uint32_t>(::geteuid()), peer->peerUID(),
                                         capability),
      }) {}

SessionDaemonClientTransport::~SessionDaemonClientTransport() {
    // The gate closes first: that waits for a running callback before the state is torn down. The
    // state lock is not held during the wait, so that callback can still finish a call into the
    // transport.
    gate_->close();
    // close() still lists its closing events, but they are dropped because no callback may run
    // now.
    Events discarded;
    state_.withLock([&](State& state) { close(state, std::nullopt, discarded); });
}

void SessionDaemonClientTransport::start() {
    Events events;
    state_.withLock([&](State& state) {
        // A second start finds another phase, and a start after terminate() finds closed, so both
        // do nothing.
        if (state.phase != Phase::idle || !state.owner) return;
        std::optional<Frame> hello;
        try {
            hello = state.handshake.helloFrame();
        } catch (const HandshakeFailure&) {
            return fail(state, EPROTO, events);
        }
        // The hello is queued before the write source exists, so the first write turn has
        // something to send.
        if (state.pump.enqueue(*hello) != Pump::Admission::accepted) {
            return fail(state, EPROTO, events);
        }
        const auto owner = state.owner;
        const int descriptor = owner->peer->fileDescriptor();
        try {
            state.reader = OmbryDispatch::DispatchSource::read(queue_, descriptor);
            state.writer = OmbryDispatch::DispatchSource::write(queue_, descriptor);
        } catch (const std::system_error&) {
            return fail(state, EIO, events);
        }
        state.reader.setEventHandler(weakHandler(&SessionDaemonClientTransport::readStep));
        state.writer.setEventHandler(weakHandler(&SessionDaemonClientTransport::writeStep));
        // Each cancel handler holds its own reference to the owner. close() drops the state's
        // reference at once, yet the descriptor stays open until both sources have let go, so its
        // number cannot be reused under a live source.
        state.reader.setCancelHandler([owner] {});
        state.writer.setCancelHandler([owner] {});
        state.phase = Phase::sendingHello;
        startDeadline(state);
        state.reader.activate();
        state.writer.activate();
    });
    // Posted after the lock is released, so the callbacks run on the queue even when start() fails
    // on the caller's thread.
    deliverLater(std::move(events));
}

void SessionDaemonClientTransport::write(Bytes bytes) {
    // admit() has released the state lock by the time the callback runs, so the callback may call
    // into the transport again.
    if (!admit(bytes) && onWriteRejected) onWriteRejected();
}

bool SessionDaemonClientTransport::admitInput(Bytes bytes) {
    const bool taken = admit(bytes);
    if (!taken && onWriteRejected) onWriteRejected();
    return taken;
}

// Unlike refused input, a refused reply is told by the return value alone; onWriteRejected is not
// called.
bool SessionDaemonClientTransport::sendReply(Bytes bytes, const ReplyOrigin& origin) {
    if (bytes.size() > SessionDaemonWire::maximumReplyLength) return false;
    if (bytes.empty()) return enqueue(std::nullopt);
    // Without a count of the output the daemon takes the reply for the foreground program's.
    return enqueue(Frame::Reply{SessionDaemonWire::Bytes(bytes.begin(), bytes.end()),
                                origin.outputPosition.value_or(0), origin.command,
                                origin.outputLength},
                   bytes.size());
}

// True means that the report was taken, not that it was sent: it may still wait in heldParsed or
// be replaced there by a newer one.
bool SessionDaemonClientTransport::sendParsed(std::uint64_t position,
                                              std::uint64_t commandsEndedThrough) {
    return state_.withLock([&](State& state) {
        if (state.phase != Phase::ready || state.outputEnded) return false;
        // Only the latest report matters: while the queue is past the replies' share it waits,
        // replacing the one before, and goes once the queue has room, ahead of any later reply.
        state.heldParsed = Frame::Parsed{position, commandsEndedThrough};
        sendHeldParsed(state);
        return true;
    });
}

void SessionDaemonClientTransport::sendHeldParsed(State& state) {
    // The report stays in heldParsed until the pump accepts it, so a return before the reset
    // leaves it to be tried again by the next enqueue() or write turn.
    if (!state.heldParsed || state.pump.queuedFrames() >= maximumQueuedReplyFrames) return;
    std::optional<Frame> frame;
    try {
        frame = state.handshake.outbound(Frame(*state.heldParsed));
    } catch (const HandshakeFailure&) {
        return;
    }
    if (state.pump.enqueue(*frame) != Pump::Admission::accepted) return;
    state.heldParsed.reset();
    writeNow(state);
}

bool SessionDaemonClientTransport::admit(Bytes bytes) {
    // Exactly 1'048'576 bytes still pass; one byte more is refused whole rather than split over
    // frames.
    if (bytes.size() > maximumWriteLength) return false;
    if (bytes.empty()) return enqueue(std::nullopt);
    return enqueue(Frame::Input{SessionDaemonWire::Bytes(bytes.begin(), bytes.end())});
}

bool SessionDaemonClientTransport::enqueue(std::optional<Frame> frame, std::size_t replyLength) {
    return state_.withLock([&](State& state) {
        if (state.phase != Phase::ready || state.outputEnded) return false;
        if (!frame) return true;
        // The held report goes first so that it stays ahead of the frame being queued. If it still
        // has to wait, typed input is not held back for it.
        sendHeldParsed(state);
        if (replyLength > 0 && !roomForReply(state, replyLength)) return false;
        try {
            frame = state.handshake.outbound(std::move(*frame));
        } catch (const HandshakeFailure&) {
            return false;
        }
        if (state.pump.enqueue(*frame) != Pump::Admission::accepted) return false;
        if (replyLength > 0) {
            // Taken after the pump accepted the reply, the sum is the stream position just past
            // it. With 1000 bytes written and 200 waiting, this reply among them, the end is 1200,
            // and the reply counts as read once the daemon has read that far. The length holds the
            // reply's own size as given by sendReply().
            state.repliesInFlight.push_back(
                {state.pump.bytesWritten() + static_cast<std::uint64_t>(state.pump.unwrittenBytes()),
                 replyLength});
            state.replyBytesInFlight += replyLength;
        }
        writeNow(state);
        return true;
    });
}

bool SessionDaemonClientTransport::roomForReply(State& state, std::size_t length) {
    if (state.pump.queuedFrames() >= maximumQueuedReplyFrames) return false;
    // The socket may count more than the bytes it holds, never less: a reply is taken for read
    // only once it surely was. Where it cannot tell, what was written counts as read.
    const std::uint64_t written = state.pump.bytesWritten();
    const auto unread = state.owner ? SessionDaemonSocket::unreadBytes(state.owner->peer->fileDescriptor())
                                    : std::nullopt;
    const std::uint64_t held = unread ? static_cast<std::uint64_t>(std::max(*unread, 0)) : 0;
    const std::uint64_t read = written > held ? written - held : 0;
    // With 1000 bytes written and 300 unread, the daemon has read 700: a reply ending at 500 is
    // forgotten, one ending at 900 stays. Ends grow along the deque, so the loop can stop at the
    // first reply still unread.
    while (!state.repliesInFlight.empty() && state.repliesInFlight.front().end <= read) {
        state.replyBytesInFlight -= state.repliesInFlight.front().length;
        state.repliesInFlight.pop_front();
    }
    // The subtraction cannot wrap: a reply is added only after passing this test, so the bytes in
    // flight stay at or below the maximum.
    return length <= maximumReplyBytesInFlight - state.replyBytesInFlight;
}

void SessionDaemonClientTransport::writeNow(State& state) {
    if (!state.writerSuspended) return;  // a write turn is on its way; it keeps the order
    const auto stop = state.pump.flush();
    if (stop.kind == Pump::WriteStop::Kind::failed && stop.failure &&
        stop.failure->kind == Pump::Failure::Kind::write) {
        state.writeError = stop.failure->errorNumber;  // the reader ends the connection
        return;
    }
    // A drained queue leaves the writer asleep. Another stop that reaches this line wakes it, and
    // its next turn flushes again and handles what it finds, since there is no event list here to
    // carry a failure.
    if (stop.kind != Pump::WriteStop::Kind::drained) resumeWriter(state);
}

void SessionDaemonClientTransport::resize(SessionTransportSize size) {
    state_.withLock([&](State& state) {
        // No size is remembered: one given before the connection is ready, after the output ended
        // or against a full queue is dropped without a report.
        if (state.phase != Phase::ready || state.outputEnded) return;
        std::optional<Frame> frame;
        try {
            frame = state.handshake.outbound(Frame::Resize{size});
        } catch (const HandshakeFailure&) {
            return;
        }
        if (state.pump.enqueue(*frame) == Pump::Admission::accepted) writeNow(state);
    });
}

void SessionDaemonClientTransport::terminate() {
    Events events;
    state_.withLock([&](State& state) {
        switch (state.phase) {
            case Phase::detachPending:
            case Phase::sendingDetach:
            case Phase::awaitingDetach:
            case Phase::closed:
                return;
            case Phase::ready:
                // Leaving ready makes the other calls refuse input, replies, reports and resizes
                // from here on, so none of them can follow the detach.
                state.phase = Phase::detachPending;
                // Started before the first attempt, so the deadline also covers the time the
                // detach waits for room in a full queue.
                startDeadline(state);
                if (!sendDetach(state)) fail(state, EIO, events);
                return;
            case Phase::idle:
            case Phase::sendingHello:
            case Phase::awaitingHello:
                // The connection ends without a detach; the daemon sees the socket close.
                close(state, std::nullopt, events);
                return;
        }
    });
    deliverLater(std::move(events));
}

bool SessionDaemonClientTransport::sendDetach(State& state) {
    // The pump is asked before the handshake, so a full queue leaves the handshake as it was and
    // the attempt can be repeated.
    switch (state.pump.enqueue(Frame::Detach{})) {
        case Pump::Admission::invalidFrame:
        case Pump::Admission::closed:
            return false;
        case Pump::Admission::full:
            // The write step tries again once the queue has room.
            return true;
        case Pump::Admission::accepted:
            break;
    }
    try {
        (void)state.handshake.outbound(Frame::Detach{});
    } catch (const HandshakeFailure&) {
        return false;
    }
    state.phase = Phase::sendingDetach;
    // Wakes the writer instead of flushing here, so that writeStep() sees the queue drain and
    // moves the phase on to awaitingDetach.
    resumeWriter(state);
    return true;
}

SessionDaemonClientTransport::Events SessionDaemonClientTransport::readStep() {
    Events events;
    state_.withLock([&](State& state) {
        if (state.phase == Phase::closed) return;
        if (deadlinePassed(state)) return fail(state, ETIMEDOUT, events);
        auto batch = state.pump.readFrames();
        for (auto& frame : batch.frames) {
            // Tested again for each frame: an acceptance handled after the time is up fails the
            // connection even if the timer has not had its turn yet.
            if (deadlinePassed(state)) return fail(state, ETIMEDOUT, events);
            const auto kind = frame.kind();
            // Nothing can come before the daemon has seen the whole hello.
            if (state.phase == Phase::sendingHello ||
                (kind == SessionDaemonWire::Kind::detached &&
                 state.phase != Phase::awaitingDetach)) {
                return fail(state, EPROTO, events);
            }
            try {
                state.handshake.receive(frame);
            } catch (const HandshakeFailure&) {
                return fail(state, EPROTO, events);
            }
            switch (kind) {
                case SessionDaemonWire::Kind::output: {
                    auto& bytes = std::get<Frame::Output>(frame.value).bytes;
                    // Neighbouring output frames grow one event, and an event between them starts
                    // a new one, which keeps the order. Output A, output B and outputEnded become
                    // two events: AB, then the end.
                    if (!events.empty() && events.back().kind == Event::Kind::output) {
                        auto& joined = events.back().bytes;
                        joined.insert(joined.end(), bytes.begin(), bytes.end());
                    } else {
                        events.push_back({Event::Kind::output, 0, std::move(bytes)});
                    }
                    break;
                }
                case SessionDaemonWire::Kind::outputEnded:
                    state.outputEnded = true;
                    events.push_back({Event::Kind::outputEnded, 0, {}});
                    break;
                case SessionDaemonWire::Kind::helloAccepted:
                    state.phase = Phase::ready;
                    clearDeadline(state);
                    events.push_back({Event::Kind::ready, 0, {}});
                    break;
                case SessionDaemonWire::Kind::exit:
                    // close() lists outputEnded ahead of the exit if the daemon has not sent it,
                    // so onExit cannot come first.
                    close(state, Event{Event::Kind::exit, frame.as<Frame::Exit>()->status, {}},
                          events);
                    break;
                case SessionDaemonWire::Kind::exitObservationFailure:
                    fail(state, frame.as<Frame::ExitObservationFailure>()->code, events);
                    break;
                case SessionDaemonWire::Kind::detached:
                    // There is no final event: the owner hears the end of the output and the
                    // closed attachment, but no exit.
                    close(state, std::nullopt, events);
                    break;
                default:
                    fail(state, EPROTO, events);
                    break;
            }
            // Frames behind the closing one are dropped and the batch's stop is not looked at, so
            // an end of stream right after an exit does not turn into a failure.
            if (state.phase == Phase::closed) return;
        }
        // Handled after the frames read before it, so their output reaches the callbacks ahead of
        // a failure.
        switch (batch.stop.kind) {
            case Pump::ReadStop::Kind::failed: {
                const auto failure = batch.stop.failure.value_or(Pump::Failure{});
                switch (failure.kind) {
                    case Pump::Failure::Kind::read:
                        return fail(state, failure.errorNumber, events);
                    case Pump::Failure::Kind::malformedFrame:
                    case Pump::Failure::Kind::truncatedFrame:
                        return fail(state, EPROTO, events);
                    default:
                        return fail(state, EIO, events);
                }
            }
            case Pump::ReadStop::Kind::endOfStream:
            case Pump::ReadStop::Kind::closed:
                // An earlier write error says more about the cause than the end of the stream
                // does; without one the code is ECONNRESET.
                return fail(state, state.writeError.value_or(ECONNRESET), events);
            case Pump::ReadStop::Kind::wouldBlock:
            case Pump::ReadStop::Kind::budgetExhausted:
                // The read source fires again while data is waiting.
                return;
        }
    });
    return events;
}

SessionDaemonClientTransport::Events SessionDaemonClientTransport::writeStep() {
    Events events;
    state_.withLock([&](State& state) {
        if (state.phase == Phase::closed) return;
        if (deadlinePassed(state)) return fail(state, ETIMEDOUT, events);
        const auto stop = state.pump.flush();
        switch (stop.kind) {
            case Pump::WriteStop::Kind::failed: {
                const auto failure = stop.failure.value_or(Pump::Failure{});
                if (failure.kind != Pump::Failure::Kind::write) return fail(state, EIO, events);
                // The daemon may have closed right after its last frames (the exit): the read
                // source still delivers them, and the end of the stream reports this error.
                state.writeError = failure.errorNumber;
                break;
            }
            case Pump::WriteStop::Kind::closed:
                return fail(state, ECONNRESET, events);
            case Pump::WriteStop::Kind::budgetExhausted:
            case Pump::WriteStop::Kind::wouldBlock:
                // This flush may have made room for a detach that found the queue full. If it did
                // not, sendDetach() returns true and the phase stays detachPending for the next
                // turn.
                if (state.phase == Phase::detachPending && !sendDetach(state)) {
                    return fail(state, EIO, events);
                }
                break;
            case Pump::WriteStop::Kind::drained:
                // Drained means that the bytes have left the pump, not that the daemon has read
                // them, so the hello and the detach each move on to a phase that awaits its
                // answer.
                if (state.phase == Phase::sendingHello) {
                    state.phase = Phase::awaitingHello;
                } else if (state.phase == Phase::detachPending) {
                    if (!sendDetach(state)) return fail(state, EIO, events);
                } else if (state.phase == Phase::sendingDetach) {
                    state.phase = Phase::awaitingDetach;
                }
                break;
        }
        // Comes before the sleep test below: a report queued here leaves writes pending, which
        // keeps the writer awake to send it.
        if (state.phase == Phase::ready && !state.outputEnded) sendHeldParsed(state);
        // An idle connection costs no wake-ups: the writer sleeps until the next admission.
        if (!state.pump.hasPendingWrites() && !state.writerSuspended) {
            state.writerSuspended = true;
            state.writer.suspend();
        }
    });
    return events;
}

SessionDaemonClientTransport::Events SessionDaemonClientTransport::timerStep() {
    Events events;
    state_.withLock([&](State& state) {
        // A timer turn already queued when the deadline is cleared or renewed can still run;
        // testing the deadline itself makes such a turn do nothing.
        if (state.phase != Phase::closed && deadlinePassed(state)) {
            fail(state, ETIMEDOUT, events);
        }
    });
    return events;
}

void SessionDaemonClientTransport::fail(State& state, std::int32_t code, Events& events) {
    close(state, Event{Event::Kind::failure, code, {}}, events);
}

void SessionDaemonClientTransport::close(State& state, std::optional<Event> finalEvent,
                                         Events& events) {
    // Several paths can end the connection. The first one wins, so the final event and
    // attachmentClosed are listed once.
    if (state.phase == Phase::closed) return;
    state.phase = Phase::closed;
    clearDeadline(state);
    state.handshake.close();
    state.pump.close();
    if (state.reader) state.reader.cancel();
    state.reader = {};
    // A suspended source never delivers its cancellation.
    resumeWriter(state);
    if (state.writer) state.writer.cancel();
    state.writer = {};
    state.owner.reset();
    // Fixes the order of the ending: outputEnded, the final event if there is one, then
    // attachmentClosed. An exit without an earlier outputEnded lists all three; a detach after an
    // earlier outputEnded lists just the last.
    if (!state.outputEnded) {
        state.outputEnded = true;
        events.push_back({Event::Kind::outputEnded, 0, {}});
    }
    if (finalEvent) events.push_back(std::move(*finalEvent));
    events.push_back({Event::Kind::attachmentClosed, 0, {}});
}

void SessionDaemonClientTransport::startDeadline(State& state) {
    // A detach begun at second 10 must be confirmed before second 12. A timer left from an earlier
    // wait is cancelled and replaced.
    state.deadline = Clock::now() + replyDeadline;
    if (state.timer) state.timer.cancel();
    state.timer = OmbryDispatch::DispatchSource::timer(queue_, replyDeadline);
    state.timer.setEventHandler(weakHandler(&SessionDaemonClientTransport::timerStep));
    state.timer.activate();
}

void SessionDaemonClientTransport::clearDeadline(State& state) {
    state.deadline.reset();
    if (state.timer) state.timer.cancel();
    state.timer = {};
}

bool SessionDaemonClientTransport::deadlinePassed(const State& state) {
    return state.deadline && Clock::now() >= *state.deadline;
}

void SessionDaemonClientTransport::resumeWriter(State& state) {
    // The flag mirrors the source's suspension, so suspend() and resume() stay paired and a second
    // call here does nothing.
    if (state.writerSuspended) {
        state.writerSuspended = false;
        state.writer.resume();
    }
}

OmbryDispatch::DispatchSource::Handler SessionDaemonClientTransport::weakHandler(
    Events (SessionDaemonClientTransport::*step)()) {
    // The transport owns its sources and they own this handler, so a strong reference here would
    // keep the transport alive in a circle.
    return [weak = weak_from_this(), step] {
        deliver(weak, [step](SessionDaemonClientTransport& self) { return (self.*step)(); });
    };
}

void SessionDaemonClientTransport::deliver(
    const std::weak_ptr<SessionDaemonClientTransport>& weak,
    const std::function<Events(SessionDaemonClientTransport&)>& produce) {
    Events events;
    std::shared_ptr<CallbackGate> gate;
    SessionDaemonClientTransport* transport = nullptr;
    {
        // The strong reference lasts for this block alone. Held during the callbacks, it would
        // keep the transport alive, so an owner's release would return at once instead of waiting
        // for the running callback.
        const auto self = weak.lock();
        if (!self) return;
        events = produce(*self);
        // Entered while self is still held, so the destructor cannot have begun. From then on a
        // release on another thread blocks in the gate's close() until leave().
        if (events.empty() || !self->gate_->enter()) return;
        // This copy keeps the gate alive when a callback destroys the transport, because leave()
        // still has to run on it.
        gate = self->gate_;
        transport = self.get();
    }
    // The owner may release the transport from here on: its destructor waits for this
    // delivery, or, when this thread released it last, closed the gate already.
    if (!gate->isClosed()) transport->deliverEntered(events, *gate);
    gate->leave();
}

void SessionDaemonClientTransport::deliverEntered(Events& events, CallbackGate& gate) {
    // Each callback runs from a copy: a callback that destroys the transport destroys the
    // original, and nothing of the transport is touched once the gate is closed.
    const auto call = [this, &gate](const auto& member, const auto&... arguments) {
        // Asked before each callback, so one that destroyed the transport ends the list at the
        // next event, before any member is read through this.
        if (gate.isClosed()) return false;
        const auto callback = this->*member;
        if (callback) callback(arguments...);
        return true;
    };
    // The events belong to deliver(), not to the transport, so the bytes behind an output span
    // outlive a transport destroyed during onOutput.
    for (auto& event : events) {
        bool open = true;
        switch (event.kind) {
            case Event::Kind::output:
                open = call(&SessionDaemonClientTransport::onOutput, Bytes(event.bytes));
                break;
            case Event::Kind::exit:
                open = call(&SessionDaemonClientTransport::onExit, event.value);
                break;
            case Event::Kind::failure:
                open = call(&SessionDaemonClientTransport::onExitObservationFailure, event.value);
                break;
            case Event::Kind::ready:
                open = call(&SessionDaemonClientTransport::onReady);
                break;
            case Event::Kind::outputEnded:
                open = call(&SessionDaemonClientTransport::onOutputEnded);
                break;
            case Event::Kind::attachmentClosed:
                open = call(&SessionDaemonClientTransport::onAttachmentClosed);
                break;
        }
        if (!open) return;
    }
}

void SessionDaemonClientTransport::deliverLater(Events events) {
    if (events.empty()) return;
    // Serves start() and terminate(), which may run on any thread. The weak reference means that
    // events of a transport released before this turn are dropped.
    queue_->async([weak = weak_from_this(), events = std::move(events)]() mutable {
        // The block runs once, so the list can be moved out of it; deliver() then treats it like
        // the result of a socket step.
        deliver(weak, [&events](SessionDaemonClientTransport&) { return std::move(events); });
    });
}

}  // namespace TermPTY
