#include "pty/server/SessionDaemonReactor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace TermPTY {

using OmbryDispatch::DispatchSource;

// The connection being served and the sources that watch its socket.
struct SessionDaemonReactor::ClientWatch {
    SessionDaemonAttachment::ConnectionRef connection;
    int descriptor = -1;  // the client's socket, open while its sources are
    // The socket's bytes not yet read by the client when the write deadline was last set.
    std::optional<int> unreadAtDeadline;
    DispatchSource read;
    DispatchSource write;
    DispatchSource timer;
    std::optional<Clock::time_point> helloDeadline;
    std::optional<Clock::time_point> writeDeadline;
    bool writeArmed = false;
    // A client attaching after another: its first resize asks the program to draw again.
    bool redrawOwed = false;
    // When the one timer fires, if it is scheduled. A deadline that moves later leaves it be:
    // it fires early and is scheduled again for the rest.
    std::optional<Clock::time_point> timerDue;
    // The process's output count where this client's output began (its first output frame).
    std::optional<std::uint64_t> outputBase;
    // The client's commands are numbered after this many.
    std::uint64_t commandBase = 0;

    std::optional<Clock::time_point> earliestDeadline() const {
        if (helloDeadline && writeDeadline) {
            return std::min(*helloDeadline, *writeDeadline);
        }
        return helloDeadline ? helloDeadline : writeDeadline;
    }
};

namespace {

using SessionDaemonSocket::unreadBytes;

// Whether the peer has closed its end (its last bytes may still be unread).
bool peerHungUp(int descriptor) {
    pollfd watched{descriptor, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Keeps the object that closes a descriptor alive until every source watching it is gone.
template <typename Owner>
struct DescriptorLifetime {
    std::shared_ptr<Owner> owner;
};

}  // namespace

std::shared_ptr<SessionDaemonReactor> SessionDaemonReactor::create(
    std::shared_ptr<PTYProcess> process, const SessionDaemonSocket::Endpoint& endpoint,
    SessionDaemonHandshake::Capability capability, PTYStartup startup,
    CompletionHandler onCompletion, std::shared_ptr<OmbryDispatch::SerialQueue> queue) {
    // Throws before anything is owned; the caller still holds the unstarted process.
    auto listener = std::make_shared<SessionDaemonSocket::Listener>(endpoint);
    std::shared_ptr<SessionDaemonReactor> reactor(new SessionDaemonReactor(
        std::move(process), capability, std::move(onCompletion), std::move(queue)));
    reactor->queue_->sync([&] { reactor->setUp(std::move(listener), startup); });
    return reactor;
}

SessionDaemonReactor::SessionDaemonReactor(std::shared_ptr<PTYProcess> process,
                                           SessionDaemonHandshake::Capability capability,
                                           CompletionHandler onCompletion,
                                           std::shared_ptr<OmbryDispatch::SerialQueue> queue)
    : queue_(queue ? std::move(queue) : OmbryDispatch::SerialQueue::create(queueLabel)),
      coordinator_(static_cast<std::uint32_t>(::geteuid()), capability),
      onCompletion_(std::move(onCompletion)),
      process_(std::move(process)) {}

SessionDaemonReactor::~SessionDaemonReactor() {
    startupTimer_ = DispatchSource{};
    redrawTimer_ = DispatchSource{};
    listenerSource_ = DispatchSource{};
    releaseWaiting();
    dropClient();
    if (process_) {
        process_->terminate();
    }
}

void SessionDaemonReactor::setUp(std::shared_ptr<SessionDaemonSocket::Listener> listener,
                                 PTYStartup startup) {
    const int descriptor = listener->fileDescriptor();
    DescriptorLifetime<SessionDaemonSocket::Listener> lifetime{std::move(listener)};
    listenerSource_ = DispatchSource::read(queue_, descriptor);
    listenerSource_.setEventHandler([weak = weak_from_this(), lifetime] {
        if (auto reactor = weak.lock()) {
            reactor->acceptConnections(*lifetime.owner);
        }
    });
    listenerSource_.setCancelHandler([lifetime] {});
    listenerSource_.activate();

    wireProcess();

    if (startup == PTYStartup::immediate) {
        process_->start();
        return;
    }
    startupTimer_ = DispatchSource::timer(queue_, startupDelay);
    startupTimer_.setEventHandler([weak = weak_from_this()] {
        if (auto reactor = weak.lock()) {
            reactor->deferredStart();
        }
    });
    startupTimer_.activate();
}

void SessionDaemonReactor::onQueue(const std::function<void(SessionDaemonReactor&)>& work) {
    queue_->sync([&] { work(*this); });
}

void SessionDaemonReactor::wireProcess() {
    std::weak_ptr<SessionDaemonReactor> weak = weak_from_this();
    // The pseudo-terminal's queue waits until the reactor has handled each event, so its reader
    // never runs ahead of the reactor. The output span is copied before it is handed over.
    process_->onOutput = [weak](SessionTransport::Bytes bytes) {
        if (auto reactor = weak.lock()) {
            Event::Output output{SessionDaemonWire::Bytes(bytes.begin(), bytes.end())};
            reactor->onQueue([&](SessionDaemonReactor& r) { r.handlePTYEvent({std::move(output)}); });
        }
    };
    process_->onOutputEnded = [weak] {
        if (auto reactor = weak.lock()) {
            reactor->onQueue([](SessionDaemonReactor& r) { r.handlePTYEvent({Event::OutputEnded{}}); });
        }
    };
    process_->onExit = [weak](std::int32_t status) {
        if (auto reactor = weak.lock()) {
            reactor->onQueue([status](SessionDaemonReactor& r) {
                r.handlePTYEvent({SessionDaemonAttachment::Exit{
                    SessionDaemonAttachment::Exit::Kind::status, status}});
            });
        }
    };
    process_->onExitObservationFailure = [weak](std::int32_t code) {
        if (auto reactor = weak.lock()) {
            reactor->onQueue([code](SessionDaemonReactor& r) {
                r.handlePTYEvent({SessionDaemonAttachment::Exit{
                    SessionDaemonAttachment::Exit::Kind::observationFailure, code}});
            });
        }
    };
}

void SessionDaemonReactor::deferredStart() {
    if (!startupTimer_) {
        return;
    }
    startupTimer_.cancel();
    startupTimer_ = DispatchSource{};
    if (process_) {
        process_->start();
    }
}

void SessionDaemonReactor::acceptConnections(SessionDaemonSocket::Listener& listener) {
    if (stopped_ || pendingExit_ || !listenerSource_) {
        return;
    }
    for (int taken = 0; taken < acceptBatch; ++taken) {
        std::shared_ptr<SessionDaemonSocket::Peer> peer;
        try {
            peer = listener.accept();
        } catch (const SessionDaemonSocket::Failure& failure) {
            using Case = SessionDaemonSocket::Failure::Case;
            const bool transient =
                failure.failureCase() == Case::wrongPeer ||
                (failure.failureCase() == Case::system &&
                 (failure.errorNumber() == EINTR || failure.errorNumber() == ECONNABORTED));
            if (transient) {
                continue;
            }
            // Accepting is over for this session; the client and the shell go on.
            listenerSource_.cancel();
            listenerSource_ = DispatchSource{};
            return;
        }
        if (!peer) {
            return;
        }
        // A client that has just gone is let go first, its last frames read, so that a
        // client re-attaching at once is served rather than taken for a second one.
        for (int turn = 0; turn < departureReadTurns && client_ && peerHungUp(client_->descriptor);
             ++turn) {
            readReady(client_);
        }
        if (stopped_ || pendingExit_) {
            return;
        }
        if (client_) {
            // One client at a time: the next one waits, at most the hello deadline, for the
            // current one to go (a client re-attaching while its predecessor still closes);
            // any further one is closed without a frame.
            if (!waiting_) holdWaiting(std::move(peer));
            continue;
        }
        SessionDaemonAttachment::ConnectionRef connection;
        try {
            connection = coordinator_.offer(*peer);
        } catch (SessionDaemonAttachment::OfferFailure) {
            continue;
        }
        attachClient(std::move(peer), std::move(connection));
    }
}

void SessionDaemonReactor::holdWaiting(std::shared_ptr<SessionDaemonSocket::Peer> peer) {
    waiting_ = std::move(peer);
    waitingTimer_ = DispatchSource::timer(queue_, helloDeadline);
    waitingTimer_.setEventHandler([weak = weak_from_this(), held = waiting_.get()] {
        auto reactor = weak.lock();
        if (reactor && reactor->waiting_.get() == held) reactor->releaseWaiting();
    });
    waitingTimer_.activate();
}

void SessionDaemonReactor::releaseWaiting() {
    waiting_.reset();
    if (waitingTimer_) {
        waitingTimer_.cancel();
        waitingTimer_ = DispatchSource{};
    }
}

void SessionDaemonReactor::admitWaiting() {
    if (!waiting_ || client_ || stopped_ || pendingExit_) {
        return;
    }
    auto peer = std::move(waiting_);
    releaseWaiting();
    SessionDaemonAttachment::ConnectionRef connection;
    try {
        connection = coordinator_.offer(*peer);
    } catch (SessionDaemonAttachment::OfferFailure) {
        return;
    }
    attachClient(std::move(peer), std::move(connection));
}

void SessionDaemonReactor::attachClient(std::shared_ptr<SessionDaemonSocket::Peer> peer,
                                        SessionDaemonAttachment::ConnectionRef connection) {
    const int descriptor = peer->fileDescriptor();
    DescriptorLifetime<SessionDaemonSocket::Peer> lifetime{std::move(peer)};
    auto watch = std::make_shared<ClientWatch>();
    watch->connection = std::move(connection);
    watch->commandBase = commandsKnown_;
    watch->descriptor = descriptor;
    watch->helloDeadline = Clock::now() + helloDeadline;
    watch->read = DispatchSource::read(queue_, descriptor);
    watch->write = DispatchSource::write(queue_, descriptor);
    client_ = watch;

    std::weak_ptr<SessionDaemonReactor> weakReactor = weak_from_this();
    std::weak_ptr<ClientWatch> weakWatch = watch;
    watch->read.setEventHandler([weakReactor, weakWatch] {
        auto reactor = weakReactor.lock();
        auto watch = weakWatch.lock();
        if (reactor && watch) {
            reactor->readReady(watch);
        }
    });
    watch->write.setEventHandler([weakReactor, weakWatch] {
        auto reactor = weakReactor.lock();
        auto watch = weakWatch.lock();
        if (reactor && watch) {
            reactor->writeReady(watch);
        }
    });
    watch->read.setCancelHandler([lifetime] {});
    watch->write.setCancelHandler([lifetime] {});
    watch->read.activate();
    watch->write.activate();
    watch->write.suspend();
    rescheduleTimer(*watch);
}

void SessionDaemonReactor::rescheduleTimer(ClientWatch& watch) {
    const auto earliest = watch.earliestDeadline();
    if (!earliest || (watch.timerDue && *watch.timerDue <= *earliest)) {
        return;
    }
    watch.timerDue = earliest;
    const auto delay = std::max(Clock::duration::zero(), *earliest - Clock::now());
    watch.timer = DispatchSource::timer(queue_, delay);
    std::weak_ptr<SessionDaemonReactor> weakReactor = weak_from_this();
    std::weak_ptr<ClientWatch> weakWatch = client_;
    watch.timer.setEventHandler([weakReactor, weakWatch] {
        auto reactor = weakReactor.lock();
        auto watch = weakWatch.lock();
        if (reactor && watch) {
            reactor->deadlineCheck(watch);
        }
    });
    watch.timer.activate();
}

void SessionDaemonReactor::readReady(const std::shared_ptr<ClientWatch>& watch) {
    if (stopped_ || client_ != watch) {
        return;
    }
    if (overdue(*watch)) {
        dropClient();
        endCheck();
        return;
    }
    if (!process_) {
        return;
    }
    auto turn = coordinator_.readTurn(watch->connection);
    for (auto& action : turn.actions) {
        if (const auto* resize = std::get_if<SessionDaemonAttachment::PTYAction::Resize>(&action.value)) {
            resizeProgram(*watch, resize->size);
            continue;
        }
        if (const auto* reply = std::get_if<SessionDaemonAttachment::PTYAction::Reply>(&action.value)) {
            // Dropped, never refused: the client stays whatever the program reads.
            const auto position = terminalPosition(*watch, reply->outputPosition);
            // A length past what was sent is cut to it.
            const std::uint64_t length =
                position ? std::min(reply->outputLength, outputRead_ - *position) : 0;
            process_->writeReply(reply->bytes,
                                 {position, terminalCommand(*watch, reply->command), length});
            continue;
        }
        if (const auto* parsed =
                std::get_if<SessionDaemonAttachment::PTYAction::Parsed>(&action.value)) {
            const auto position = terminalPosition(*watch, parsed->outputPosition);
            process_->noteOutputParsed(position.value_or(0),
                                       terminalCommand(*watch, parsed->commandsEndedThrough));
            continue;
        }
        const auto& input = std::get<SessionDaemonAttachment::PTYAction::Input>(action.value);
        // Keys typed while the program ends, or after it left a background job on the
        // terminal, go nowhere; the client stays to receive the exit. Only a writer that is
        // open but full refuses the client.
        if (!process_->admitInput(input.bytes) && process_->isOpenForInput()) {
            dropClient();
            endCheck();
            return;
        }
    }
    if (turn.stop.kind == SessionDaemonAttachment::TurnStop::Kind::closed) {
        dropClient();
    }
    updateClientWatch();
    endCheck();
}

std::optional<std::uint64_t> SessionDaemonReactor::terminalPosition(const ClientWatch& watch,
                                                                    std::uint64_t position) const {
    if (!watch.outputBase || position > outputRead_ - *watch.outputBase) return std::nullopt;
    return *watch.outputBase + position;
}

std::uint64_t SessionDaemonReactor::terminalCommand(const ClientWatch& watch,
                                                    std::uint64_t command) {
    if (command == 0) return 0;
    const std::uint64_t number = watch.commandBase + command;
    commandsKnown_ = std::max(commandsKnown_, number);
    return number;
}

void SessionDaemonReactor::writeReady(const std::shared_ptr<ClientWatch>& watch) {
    if (stopped_ || client_ != watch || !watch->writeArmed) {
        return;
    }
    if (overdue(*watch)) {
        dropClient();
        endCheck();
        return;
    }
    flushClient(*watch);
    updateClientWatch();
    endCheck();
}

bool SessionDaemonReactor::flushClient(ClientWatch& watch) {
    const auto* pump = coordinator_.pumpOf(watch.connection);
    const auto unwrittenBefore = pump ? pump->unwrittenBytes() : 0;
    const auto stop = coordinator_.writeTurn(watch.connection);
    if (stop.kind == SessionDaemonAttachment::TurnStop::Kind::closed) {
        dropClient();
        return false;
    }
    if (stop.kind == SessionDaemonAttachment::TurnStop::Kind::idle && watch.helloDeadline) {
        watch.helloDeadline.reset();
        watch.redrawOwed = std::exchange(clientServed_, true);
        deferredStart();  // the first authenticated grant starts the shell
    }
    // A client that takes bytes is slow, not stalled.
    pump = coordinator_.pumpOf(watch.connection);
    if (watch.writeDeadline && pump && pump->unwrittenBytes() < unwrittenBefore) {
        extendWriteDeadline(watch);
    }
    return true;
}

void SessionDaemonReactor::resizeProgram(ClientWatch& watch, SessionTransportSize size) {
    finishRedraw();
    if (!std::exchange(watch.redrawOwed, false) || process_->windowSize() != size) {
        process_->resize(size);  // a new size makes the program redraw by itself
        return;
    }
    auto nudged = size;
    nudged.rows = size.rows > 1 ? size.rows - 1 : size.rows + 1;
    process_->resize(nudged);
    redrawSize_ = size;
    redrawTimer_ = DispatchSource::timer(queue_, redrawPatience);
    redrawTimer_.setEventHandler([weak = weak_from_this()] {
        if (auto reactor = weak.lock()) reactor->finishRedraw();
    });
    redrawTimer_.activate();
}

void SessionDaemonReactor::finishRedraw() {
    if (redrawTimer_) {
        redrawTimer_.cancel();
        redrawTimer_ = DispatchSource{};
    }
    const auto size = std::exchange(redrawSize_, std::nullopt);
    if (size && process_) process_->resize(*size);
}

void SessionDaemonReactor::extendWriteDeadline(ClientWatch& watch) {
    watch.writeDeadline = Clock::now() + writeStallDeadline;
    watch.unreadAtDeadline = unreadBytes(watch.descriptor);
}

bool SessionDaemonReactor::overdue(ClientWatch& watch) {
    const auto now = Clock::now();
    if (watch.helloDeadline && now >= *watch.helloDeadline) return true;
    if (!watch.writeDeadline || now < *watch.writeDeadline) return false;
    // The socket takes writes again only once most of it was read: a client reading more slowly
    // than that still empties it, and is kept.
    const auto unread = unreadBytes(watch.descriptor);
    if (unread && watch.unreadAtDeadline && *unread < *watch.unreadAtDeadline) {
        extendWriteDeadline(watch);
        return false;
    }
    return true;
}

void SessionDaemonReactor::deadlineCheck(const std::shared_ptr<ClientWatch>& watch) {
    if (stopped_ || client_ != watch) {
        return;
    }
    watch->timerDue.reset();
    if (overdue(*watch)) {
        dropClient();
        endCheck();
        return;
    }
    rescheduleTimer(*watch);  // a deadline moved later since the timer was set
}

void SessionDaemonReactor::updateClientWatch() {
    // Frames that were just queued are written at once while the socket takes them; the write
    // source is armed only for what it cannot take yet.
    if (client_ && !client_->writeArmed && coordinator_.hasPendingWrites(client_->connection)) {
        flushClient(*client_);
    }
    if (client_) {
        auto& watch = *client_;
        if (coordinator_.hasPendingWrites(watch.connection)) {
            if (!watch.writeArmed) {
                watch.writeArmed = true;
                extendWriteDeadline(watch);
                watch.write.resume();
            }
        } else if (watch.writeArmed) {
            watch.writeArmed = false;
            watch.writeDeadline.reset();
            watch.write.suspend();
        }
        rescheduleTimer(watch);
    }
    updateOutputFlow();
}

void SessionDaemonReactor::updateOutputFlow() {
    const auto* pump = client_ ? coordinator_.pumpOf(client_->connection) : nullptr;
    bool suspend = false;
    if (pump) {
        using Pump = SessionDaemonBytePump;
        suspend = outputSuspended_
                      ? pump->queuedBytes() > Pump::maximumQueuedBytes / 2 ||
                            pump->queuedFrames() > Pump::maximumQueuedFrames / 2
                      : pump->queuedBytes() > Pump::maximumQueuedBytes - outputReserveBytes ||
                            pump->queuedFrames() > Pump::maximumQueuedFrames - outputReserveFrames;
    }
    if (suspend == outputSuspended_ || !process_) {
        return;
    }
    outputSuspended_ = suspend;
    if (suspend) {
        process_->suspendOutput();
    } else {
        process_->resumeOutput();
    }
}

void SessionDaemonReactor::dropClient() {
    if (!client_) {
        return;
    }
    auto watch = std::move(client_);
    client_.reset();
    // The commands the client saw are over for the terminal: their replies have no reader.
    if (process_ && commandsKnown_ > watch->commandBase)
        process_->noteOutputParsed(0, commandsKnown_);
    if (coordinator_.isCurrent(watch->connection)) {
        coordinator_.cancel(watch->connection);
    }
    watch->read.cancel();
    watch->write.cancel();
    if (!watch->writeArmed) {
        watch->write.resume();  // a suspended source is never released
    }
    watch->timer = DispatchSource{};
    updateOutputFlow();  // nobody waits for output any more
    // A connection waiting for its turn is taken once the current work is done.
    queue_->async([weak = weak_from_this()] {
        if (auto reactor = weak.lock()) reactor->admitWaiting();
    });
}

void SessionDaemonReactor::handlePTYEvent(Event event) {
    if (stopped_) {
        return;
    }
    const auto* exit = std::get_if<SessionDaemonAttachment::Exit>(&event.value);
    const std::optional<SessionDaemonAttachment::Exit> delivered =
        exit ? std::optional(*exit) : std::nullopt;
    const auto* output = std::get_if<Event::Output>(&event.value);
    const bool isOutput = output != nullptr;
    const std::uint64_t outputBefore = outputRead_;
    if (output) outputRead_ += output->bytes.size();
    // The program answered the redraw request: its size is given back.
    if (isOutput) finishRedraw();
    const auto delivery = coordinator_.deliver(std::move(event));
    if (isOutput && delivery.kind == SessionDaemonAttachment::Delivery::Kind::queued) {
        if (client_ && !client_->outputBase) client_->outputBase = outputBefore;
        // Output read in one pass of the terminal leaves in one write, after the pass: the
        // client wakes once per burst, not once per read.
        updateOutputFlow();
        if (!flushPosted_) {
            flushPosted_ = true;
            queue_->async([weak = weak_from_this()] {
                if (auto reactor = weak.lock()) {
                    reactor->flushPosted_ = false;
                    if (!reactor->stopped_) {
                        reactor->updateClientWatch();
                        reactor->endCheck();
                    }
                }
            });
        }
        return;
    }
    if (delivered && coordinator_.exit() == delivered) {
        pendingExit_ = delivered;
        // No client connects after the shell has exited; the socket and its folder go away
        // once the source lets go of the listener.
        listenerSource_.cancel();
        listenerSource_ = DispatchSource{};
    }
    if (delivery.kind == SessionDaemonAttachment::Delivery::Kind::attachmentClosed) {
        dropClient();
    }
    updateClientWatch();
    endCheck();
}

void SessionDaemonReactor::endCheck() {
    if (pendingExit_ && !client_) {
        finish({Completion::Kind::child, *pendingExit_});
    }
}

void SessionDaemonReactor::stop() {
    queue_->async([weak = weak_from_this()] {
        if (auto reactor = weak.lock()) {
            if (reactor->pendingExit_) {
                reactor->finish({Completion::Kind::child, *reactor->pendingExit_});
            } else {
                reactor->finish({Completion::Kind::ownerShutdown, {}});
            }
        }
    });
}

void SessionDaemonReactor::finish(Completion completion) {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    if (startupTimer_) {
        startupTimer_.cancel();
        startupTimer_ = DispatchSource{};
    }
    if (redrawTimer_) {
        redrawTimer_.cancel();
        redrawTimer_ = DispatchSource{};
    }
    if (listenerSource_) {
        listenerSource_.cancel();
        listenerSource_ = DispatchSource{};
    }
    dropClient();
    releaseWaiting();
    if (completion.kind == Completion::Kind::ownerShutdown && process_) {
        process_->terminate();
    }
    process_.reset();
    queue_->async([handler = onCompletion_, completion] {
        if (handler) {
            handler(completion);
        }
    });
}

}  // namespace TermPTY
