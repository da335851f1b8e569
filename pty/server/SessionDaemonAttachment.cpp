/*
 * Takes one client connection at a time through hello, confirmation, streaming and draining, and
 * keeps the shell's progress, which outlives the connection. Incoming frames pass from readTurn to
 * applyFrame, which turns them into actions for the caller to carry out; shell events enter by
 * deliver and leave as frames queued by send. Queued frames are flushed only in writeTurn, where a
 * drained pump also moves confirming to active and draining to closed. Each ending goes through
 * close, which empties current_ and so makes the old token stale.
 */
#include "pty/server/SessionDaemonAttachment.h"

namespace TermPTY {

namespace {

using Attachment = SessionDaemonAttachment;
using Frame = SessionDaemonWire::Frame;

Attachment::CloseReason reason(Attachment::CloseReason::Kind kind) { return {kind, std::nullopt}; }
Attachment::TurnStop stop(Attachment::TurnStop::Kind kind) { return {kind, std::nullopt}; }

}  // namespace

SessionDaemonAttachment::SessionDaemonAttachment(std::uint32_t ownerUID,
                                                 SessionDaemonHandshake::Capability capability)
    : ownerUID_(ownerUID), handshake_(ownerUID, capability) {}

Attachment::ConnectionRef SessionDaemonAttachment::offer(const SessionDaemonSocket::Peer& peer) {
    return offer(peer.peerUID(), std::make_unique<SessionDaemonBytePump>(
                                     SessionDaemonBytePump::IO::overDescriptor(peer.fileDescriptor())));
}

Attachment::ConnectionRef SessionDaemonAttachment::offer(
    std::optional<std::uint32_t> peerUID, std::unique_ptr<SessionDaemonBytePump> pump) {
    // An empty peerUID compares unequal to any number, so a peer whose user id is unknown is
    // refused as well.
    if (peerUID != ownerUID_) {
        throw OfferFailure::wrongPeer;
    }
    // Only a finished shell refuses clients. One whose output has merely ended still takes them,
    // because its exit is yet to be reported.
    if (pty_ == PTYState::finished) {
        throw OfferFailure::ptyFinished;
    }
    if (current_) {
        throw OfferFailure::busy;
    }
    auto connection = std::make_shared<const Connection>();
    current_ = Attachment{connection, std::move(pump), Phase::awaitingHello, nullptr, std::nullopt};
    return connection;
}

bool SessionDaemonAttachment::isCurrent(const ConnectionRef& connection) const {
    // Tokens match by address. A caller's old token keeps its own object alive, so a newer
    // connection cannot get the same address and be mistaken for it.
    return current_ && connection && current_->connection == connection;
}

const SessionDaemonBytePump* SessionDaemonAttachment::pumpOf(const ConnectionRef& connection) const {
    // The attachment keeps ownership: the pointer dangles once the connection closes, so look it
    // up again after any call that may close it.
    return isCurrent(connection) ? current_->pump.get() : nullptr;
}

bool SessionDaemonAttachment::hasPendingWrites(const ConnectionRef& connection) const {
    return isCurrent(connection) && current_->pump->hasPendingWrites();
}

std::optional<Attachment::Exit> SessionDaemonAttachment::exit() const {
    // Before the finish exit_ still holds its default, status 0, which would read as a successful
    // exit.
    if (pty_ != PTYState::finished) {
        return std::nullopt;
    }
    return exit_;
}

Attachment::ReadTurn SessionDaemonAttachment::readTurn(const ConnectionRef& connection) {
    ReadTurn turn;
    if (!isCurrent(connection)) {
        turn.stop = stop(TurnStop::Kind::stale);
        return turn;
    }
    auto batch = current_->pump->readFrames();
    for (const auto& frame : batch.frames) {
        // An ending frame has already emptied current_ when the loop returns, so the rest of the
        // batch must not be applied. Actions from earlier frames stay in the turn: input followed
        // by a rejected frame yields both the input and the closed stop.
        if (auto ending = applyFrame(frame, turn.actions)) {
            turn.stop = closed(*ending);
            return turn;
        }
    }
    using ReadKind = SessionDaemonBytePump::ReadStop::Kind;
    // The frames read before the stop have been applied by now, so input sent just ahead of an end
    // of stream still becomes an action.
    switch (batch.stop.kind) {
        case ReadKind::closed:
        case ReadKind::endOfStream:
            turn.stop = closed(reason(CloseReason::Kind::peerEOF));
            break;
        case ReadKind::budgetExhausted:
            turn.stop = stop(TurnStop::Kind::reschedule);
            break;
        case ReadKind::wouldBlock:
            turn.stop = stop(TurnStop::Kind::wouldBlock);
            break;
        case ReadKind::failed:
            turn.stop = closed({CloseReason::Kind::readFailure, batch.stop.failure});
            break;
    }
    return turn;
}

// Needs a current connection. It changes the phase but leaves closing to readTurn, since
// attachment refers into current_.
std::optional<Attachment::CloseReason> SessionDaemonAttachment::applyFrame(
    const Frame& frame, std::vector<PTYAction>& actions) {
    const auto rejected = reason(CloseReason::Kind::protocolRejected);
    auto& attachment = *current_;
    switch (attachment.phase) {
        case Phase::awaitingHello:
            try {
                // The offer already matched the peer's user id with the owner's.
                attachment.lease = handshake_.authenticate(frame, ownerUID_);
            } catch (const SessionDaemonHandshake::Failure&) {
                return rejected;
            }
            // Set before the send, because close releases the lease in every phase but
            // awaitingHello; a failed send would otherwise leave the new lease held.
            attachment.phase = Phase::confirming;
            return send(SessionDaemonWire::Frame::HelloAccepted{});
        case Phase::active: {
            std::optional<SessionDaemonHandshake::Request> request;
            try {
                request = handshake_.request(frame, attachment.lease);
            } catch (const SessionDaemonHandshake::Failure&) {
                return rejected;
            }
            if (!request) {
                return std::nullopt;  // input or resize after the end of output
            }
            if (const auto* input = request->as<SessionDaemonHandshake::Request::Input>()) {
                // Built in place: moving a temporary variant trips g++ 12's flow analysis.
                actions.emplace_back().value.emplace<PTYAction::Input>(PTYAction::Input{input->bytes});
            } else if (const auto* reply = request->as<SessionDaemonHandshake::Request::Reply>()) {
                actions.emplace_back().value.emplace<PTYAction::Reply>(PTYAction::Reply{
                    reply->bytes, reply->outputPosition, reply->command, reply->outputLength});
            } else if (const auto* parsed =
                           request->as<SessionDaemonHandshake::Request::Parsed>()) {
                actions.emplace_back().value.emplace<PTYAction::Parsed>(
                    PTYAction::Parsed{parsed->outputPosition, parsed->commandsEndedThrough});
            } else if (const auto* resize =
                           request->as<SessionDaemonHandshake::Request::Resize>()) {
                actions.emplace_back().value.emplace<PTYAction::Resize>(resize->size);
            } else {
                // What remains is a detach. The connection stays open until writeTurn has flushed
                // the reply, and any further frame from the client meanwhile is rejected.
                attachment.phase = Phase::draining;
                attachment.drainingReason = reason(CloseReason::Kind::detached);
                return send(SessionDaemonWire::Frame::Detached{});
            }
            return std::nullopt;
        }
        case Phase::draining:
            // The client may have sent these before it learned of the exit, so they are dropped
            // without costing it the queued exit frame. After a detach the client has no such
            // excuse.
            if (attachment.drainingReason->kind == CloseReason::Kind::ptyFinished &&
                (frame.as<Frame::Input>() || frame.as<Frame::Reply>() ||
                 frame.as<Frame::Parsed>() || frame.as<Frame::Resize>() ||
                 frame.as<Frame::Detach>())) {
                return std::nullopt;
            }
            return rejected;
        // The client has to wait for the accepted hello: a frame in the same batch as its hello
        // already lands here and ends the connection.
        case Phase::confirming:
            return rejected;
    }
    return rejected;
}

std::optional<Attachment::CloseReason> SessionDaemonAttachment::send(Frame frame) {
    auto& attachment = *current_;
    try {
        frame = handshake_.event(std::move(frame), attachment.lease);
    } catch (const SessionDaemonHandshake::Failure&) {
        return reason(CloseReason::Kind::protocolRejected);
    }
    if (attachment.pump->enqueueJoiningOutput(frame) != SessionDaemonBytePump::Admission::accepted) {
        return reason(CloseReason::Kind::writeRejected);
    }
    return std::nullopt;
}

Attachment::TurnStop SessionDaemonAttachment::writeTurn(const ConnectionRef& connection) {
    if (!isCurrent(connection)) {
        return stop(TurnStop::Kind::stale);
    }
    const auto written = current_->pump->flush();
    using WriteKind = SessionDaemonBytePump::WriteStop::Kind;
    switch (written.kind) {
        case WriteKind::closed:
            return closed(reason(CloseReason::Kind::peerEOF));
        case WriteKind::budgetExhausted:
            return stop(TurnStop::Kind::reschedule);
        case WriteKind::wouldBlock:
            return stop(TurnStop::Kind::wouldBlock);
        case WriteKind::failed:
            return closed({CloseReason::Kind::writeFailure, written.failure});
        case WriteKind::drained:
            break;
    }
    // Reached only when the pump has drained, so the accepted hello, or the last frame before a
    // close, has been written out by now.
    switch (current_->phase) {
        case Phase::confirming:
            return confirm();
        case Phase::draining:
            return closed(*current_->drainingReason);
        case Phase::active:
        case Phase::awaitingHello:
            break;
    }
    return stop(TurnStop::Kind::idle);
}

// Catches a new client up with what the shell did before it became active. If the shell exited
// with status 3 during confirming, OutputEnded and then Exit 3 are queued here.
Attachment::TurnStop SessionDaemonAttachment::confirm() {
    current_->phase = Phase::active;
    if (pty_ == PTYState::running) {
        return stop(TurnStop::Kind::idle);
    }
    if (auto failure = send(Frame::OutputEnded{})) {
        return closed(*failure);
    }
    if (pty_ == PTYState::outputEnded) {
        // A frame was just queued, so another write turn is needed; idle would leave it waiting.
        return stop(TurnStop::Kind::reschedule);
    }
    if (auto failure = send(exitFrame())) {
        return closed(*failure);
    }
    current_->phase = Phase::draining;
    current_->drainingReason = reason(CloseReason::Kind::ptyFinished);
    return stop(TurnStop::Kind::reschedule);
}

Frame SessionDaemonAttachment::exitFrame() const {
    if (exit_.kind == Exit::Kind::status) {
        return Frame::Exit{exit_.value};
    }
    return Frame::ExitObservationFailure{exit_.value};
}

Attachment::Delivery SessionDaemonAttachment::deliver(PTYEvent event) {
    // The shell's events must come as output, one end of output, then one exit. Anything else is
    // refused before pty_ or the connection changes.
    const Delivery invalidOrder{Delivery::Kind::invalidPTYOrder, std::nullopt};
    const Delivery noActiveStream{Delivery::Kind::noActiveStream, std::nullopt};
    std::optional<Frame> frame;
    bool isExit = false;
    if (auto* output = std::get_if<PTYEvent::Output>(&event.value)) {
        if (pty_ != PTYState::running) {
            return invalidOrder;
        }
        frame = Frame::Output{std::move(output->bytes)};
    } else if (std::holds_alternative<PTYEvent::OutputEnded>(event.value)) {
        if (pty_ != PTYState::running) {
            return invalidOrder;
        }
        // Recorded even with no client attached, so that confirm can report it to a later one.
        pty_ = PTYState::outputEnded;
        frame = Frame::OutputEnded{};
    } else {
        if (pty_ != PTYState::outputEnded) {
            return invalidOrder;
        }
        pty_ = PTYState::finished;
        exit_ = std::get<Exit>(event.value);
        frame = exitFrame();
        isExit = true;
    }
    if (!current_) {
        return noActiveStream;
    }
    switch (current_->phase) {
        case Phase::active:
            if (auto failure = send(std::move(*frame))) {
                return {Delivery::Kind::attachmentClosed, close(*failure)};
            }
            // The exit frame is only queued; draining lets writeTurn flush it before closing.
            if (pty_ == PTYState::finished) {
                current_->phase = Phase::draining;
                current_->drainingReason = reason(CloseReason::Kind::ptyFinished);
            }
            return {Delivery::Kind::queued, std::nullopt};
        case Phase::awaitingHello:
            // Without a lease no exit frame can be sent to this peer, so the connection is simply
            // closed.
            if (isExit) {
                return {Delivery::Kind::attachmentClosed,
                        close(reason(CloseReason::Kind::ptyFinished))};
            }
            return noActiveStream;
        // While confirming, an end or exit is left for confirm to report, but output is dropped,
        // not kept for later.
        case Phase::confirming:
        case Phase::draining:
            break;
    }
    return noActiveStream;
}

Attachment::TurnStop SessionDaemonAttachment::cancel(const ConnectionRef& connection) {
    if (!isCurrent(connection)) {
        return stop(TurnStop::Kind::stale);
    }
    return closed(reason(CloseReason::Kind::cancelled));
}

// Needs a current connection. The reason is taken by value because writeTurn passes the one stored
// in current_, which the reset destroys.
Attachment::CloseReason SessionDaemonAttachment::close(CloseReason closeReason) {
    if (current_->phase != Phase::awaitingHello) {
        handshake_.release(current_->lease);
    }
    current_->pump->close();
    current_.reset();
    return closeReason;
}

Attachment::TurnStop SessionDaemonAttachment::closed(CloseReason closeReason) {
    return {TurnStop::Kind::closed, close(std::move(closeReason))};
}

}  // namespace TermPTY
