// The control client's engine: admission, output intake with back-pressure, bootstrap, the
// request pipeline, the deadline and closing. What each operation writes and how its replies
// move it on is in TmuxControlOperations.cpp.
#include "pty/tmux/TmuxControlClient.h"

#include <cstdint>

#include "pty/tmux/TmuxControlCommand.h"

namespace TermPTY {

using Failure = TmuxControlClient::Failure;
using FailureCase = TmuxControlClient::Failure::Case;

// Creation goes through a shared_ptr because start, admit and stop call shared_from_this, which
// needs an existing shared owner.
std::shared_ptr<TmuxControlClient> TmuxControlClient::create(
    std::shared_ptr<SessionTransport> transport, TmuxControlParser::Framing framing,
    Observer observe, Duration timeout) {
    return std::shared_ptr<TmuxControlClient>(
        new TmuxControlClient(std::move(transport), framing, std::move(observe), timeout));
}

TmuxControlClient::TmuxControlClient(std::shared_ptr<SessionTransport> transport,
                                     TmuxControlParser::Framing framing, Observer observe,
                                     Duration timeout)
    : queue_(OmbryDispatch::SerialQueue::create(queueLabel)), transport_(std::move(transport)),
      timeout_(timeout), observe_(std::move(observe)),
      parser_(framing, maximumLineBytes, maximumResponseBytes) {}

// Queued blocks hold a strong reference, so none of them is still waiting to run here. After an
// ordinary close this calls terminate a second time, which the transport has to accept; after a
// detach it is left alone.
TmuxControlClient::~TmuxControlClient() {
    timer_ = {};
    if (!attachmentDetached_) transport_->terminate();
}

// The flag is tested and set under one lock, so of several racing calls only one queues begin.
// Once the client is stopping, start does nothing.
void TmuxControlClient::start() {
    const bool begins = admission_.withLock([](Admission& a) {
        if (a.started || a.stopping) return false;
        a.started = true;
        return true;
    });
    if (begins) queue_->async([self = shared_from_this()] { self->begin(); });
}

void TmuxControlClient::begin() {
    // A stop can slip in after start queued this block; the transport must not be started then.
    if (isStopping()) return;
    phase_ = Phase::bootstrap;
    // Armed before the transport starts, so a server that never answers also ends in a timeout.
    armDeadline();
    // The client holds the transport, so a strong reference in these callbacks would form a cycle
    // and keep both alive.
    std::weak_ptr<TmuxControlClient> weak = weak_from_this();
    transport_->onOutput = [weak](SessionTransport::Bytes bytes) {
        if (auto self = weak.lock()) self->takeOutput(bytes);
    };
    transport_->onOutputEnded = [weak] {
        if (auto self = weak.lock()) self->stop({FailureCase::endOfStream, {}});
    };
    transport_->onWriteRejected = [weak] {
        if (auto self = weak.lock()) self->stop({FailureCase::inputRejected, {}});
    };
    // Comes last, so output that arrives at once already finds its callback.
    transport_->start();
}

// False means the operation was dropped and its completion will not be called. True takes one slot
// in the request count, which complete or failOperation gives back.
bool TmuxControlClient::admit(Operation operation, Need need) {
    const bool admitted = admission_.withLock([need](Admission& a) {
        if (!a.started || a.stopping || a.detaching || a.requests >= maximumOutstandingRequests) {
            return false;
        }
        // Inventory and topology requests may come before the bootstrap reply; they stay in
        // waiting_ until the phase is ready.
        if (need != Need::nothing && !a.ready) return false;
        // Set at admission and not when the command is written, so nothing can be admitted behind
        // a detach, not even a second one.
        if (need == Need::readyThenDetaching) a.detaching = true;
        ++a.requests;
        return true;
    });
    if (!admitted) return false;
    queue_->async([self = shared_from_this(), operation = std::move(operation)]() mutable {
        // The client may have closed between admission and this block. closeWith has already
        // emptied waiting_ by then, so the operation must be failed here with the stored reason.
        if (self->phase_ == Phase::closed) {
            self->failOperation(operation, self->closedBy_);
            return;
        }
        self->waiting_.push_back(std::move(operation));
        self->advance();
    });
    return true;
}

bool TmuxControlClient::requestInventory(Inventory inventory, BytesCompletion complete) {
    return admit(InventoryOperation{inventory, std::move(complete)}, Need::nothing);
}

bool TmuxControlClient::requestTopology(TopologyCompletion complete) {
    return admit(TopologyOperation{std::move(complete)}, Need::nothing);
}

bool TmuxControlClient::requestPaneSnapshot(TmuxPaneSnapshotRequest request,
                                            SnapshotCompletion complete) {
    return admit(SnapshotOperation{request, std::move(complete)}, Need::ready);
}

bool TmuxControlClient::sendPaneInput(std::span<const std::uint8_t> bytes, std::uint32_t pane,
                                      BytesCompletion complete) {
    if (bytes.empty() || bytes.size() > TmuxControlCommand::maximumPaneInputBytes) return false;
    // The bytes are copied because the command may be written long after the caller's span has
    // ended.
    return admit(PaneBytesOperation{pane, ByteVector(bytes.begin(), bytes.end()), std::move(complete)},
                 Need::ready);
}

// There is no completion to call; the outcome reaches the observer as Detached or Closed.
bool TmuxControlClient::detach() { return admit(DetachOperation{}, Need::readyThenDetaching); }

void TmuxControlClient::close() { stop({FailureCase::closed, {}}); }

void TmuxControlClient::takeOutput(SessionTransport::Bytes bytes) {
    if (bytes.empty()) return;
    const auto length = static_cast<std::int64_t>(bytes.size());
    enum class Intake { drop, overflow, take };
    const Intake intake = admission_.withLock([length](Admission& a) {
        if (a.stopping) return Intake::drop;
        // The counters cover chunks that are queued or being parsed. A chunk that lands exactly on
        // the byte limit is still taken.
        if (a.outputChunks >= maximumQueuedOutputChunks ||
            a.outputBytes + length > maximumQueuedOutputBytes) {
            // Setting the flag inside the same lock makes every later chunk drop. closeWith is
            // then queued directly, because stop would see the flag already set and return without
            // closing.
            a.stopping = true;
            return Intake::overflow;
        }
        ++a.outputChunks;
        a.outputBytes += length;
        return Intake::take;
    });
    if (intake == Intake::overflow) {
        queue_->async([self = shared_from_this()] {
            self->closeWith({FailureCase::outputBackpressure, {}});
        });
    } else if (intake == Intake::take) {
        queue_->async([self = shared_from_this(), chunk = ByteVector(bytes.begin(), bytes.end())] {
            self->processChunk(chunk);
        });
    }
}

void TmuxControlClient::processChunk(const ByteVector& chunk) {
    if (phase_ != Phase::closed) {
        bool exited = false;
        bool failed = false;
        try {
            parser_.feed(chunk, [&](const TmuxControlParser::Event& event) {
                // An exit is only noted during the feed and acted on once the whole chunk is
                // parsed, so replies and output later in the same chunk are not lost.
                handleParserEvent(event, exited);
            });
        } catch (const TmuxControlParser::Failure& failure) {
            failed = true;
            closeWith({FailureCase::protocolError, failure.failureCase()});
        }
        if (!failed && exited) exitStep();
    }
    // Runs even when the client is closed, so the counts stay balanced. Until here the chunk still
    // counts as queued and isQuiet is false, so the release has to come before advance or the last
    // chunk could not start the next request.
    admission_.withLock([&chunk](Admission& a) {
        --a.outputChunks;
        a.outputBytes -= static_cast<std::int64_t>(chunk.size());
    });
    advance();
}

void TmuxControlClient::handleParserEvent(const TmuxControlParser::Event& event, bool& exited) {
    if (std::holds_alternative<TmuxControlParser::Exit>(event)) {
        exited = true;
        return;
    }
    // An earlier event of the same chunk may have closed the client; what follows is then ignored.
    if (phase_ == Phase::closed) return;
    if (const auto* response = std::get_if<TmuxControlParser::Response>(&event)) {
        handleResponse(*response);
    } else if (const auto* output = std::get_if<TmuxControlParser::PaneOutput>(&event)) {
        observe_(PaneOutput{output->pane, output->age,
                            ByteVector(output->bytes.begin(), output->bytes.end())});
    } else if (const auto* notification = std::get_if<TmuxControlParser::Notification>(&event)) {
        // The running command is not interrupted. The mark records that the topology moved while a
        // topology or snapshot operation was under way.
        if (pending_ &&
            (std::holds_alternative<TopologyOperation>(pending_->operation) ||
             std::holds_alternative<SnapshotOperation>(pending_->operation)) &&
            changesTopology(notification->name)) {
            pending_->topologyChanged = true;
        }
        observe_(Notification{std::string(notification->name),
                              ByteVector(notification->arguments.begin(),
                                         notification->arguments.end())});
    }
}

void TmuxControlClient::handleResponse(const TmuxControlParser::Response& response) {
    switch (phase_) {
        case Phase::bootstrap:
            if (response.guard.flags != 0) return closeWith({FailureCase::unexpectedReply, {}});
            if (!response.success) return closeWith({FailureCase::bootstrapRejected, {}});
            // Becomes the baseline that later reply numbers are compared with.
            previousNumber_ = response.guard.number;
            clearDeadline();
            phase_ = Phase::ready;
            // phase_ steers the work on the queue, while this flag under the lock is what admit
            // reads on the caller's thread. Waiting requests start when processChunk reaches
            // advance.
            admission_.withLock([](Admission& a) { a.ready = true; });
            observe_(Ready{});
            return;
        case Phase::ready: {
            // Command numbers are server-wide: a later reply's number is only "after" ours.
            const bool follows =
                previousNumber_ &&
                static_cast<std::int32_t>(response.guard.number - *previousNumber_) > 0;
            // The signed 32-bit difference survives wrap-around: 1 after 0xFFFFFFFF gives 2 and
            // follows, while 5 after 7 gives -2 and does not. A repeated number gives 0 and is
            // refused too.
            if (!pending_ || !awaitsReply(pending_->stage) || response.guard.flags != 1 ||
                !follows) {
                return closeWith({FailureCase::unexpectedReply, {}});
            }
            previousNumber_ = response.guard.number;
            replyStep(response);
            return;
        }
        case Phase::idle:
        case Phase::closed:
            return closeWith({FailureCase::unexpectedReply, {}});
    }
}

bool TmuxControlClient::isStopping() {
    return admission_.withLock([](Admission& a) { return a.stopping; });
}

// Quiet means that no half line sits in the parser and no received chunk is waiting, so everything
// taken in so far has been handled.
bool TmuxControlClient::isQuiet() {
    if (!parser_.isBetweenLines()) return false;
    return admission_.withLock([](Admission& a) { return a.outputChunks == 0; });
}

void TmuxControlClient::advance() {
    if (phase_ != Phase::ready) return;
    // settleStep can finish the operation or close the client, so the next line looks at phase and
    // pending again.
    if (pending_ && waitsForQuiet(pending_->stage) && isQuiet()) settleStep();
    if (phase_ != Phase::ready || pending_ || waiting_.empty()) return;
    // A request that waits for the stream to settle still times out.
    if (!deadline_) armDeadline();
    // With the stream still busy the request stays in waiting_; processChunk calls advance again
    // after each chunk. The deadline above is armed only if none is running, so a steady stream
    // cannot keep pushing it back.
    if (!isQuiet() || isStopping()) return;
    // Stored before the write, because a refused write closes the client and closeWith must find
    // the operation to fail it. One pending command at a time also lets a reply be matched without
    // a lookup.
    pending_ = Pending{std::move(waiting_.front()), CommandWritten{}, false};
    waiting_.pop_front();
    // Restarts the clock, so time spent waiting for quiet does not shorten the time for the reply.
    armDeadline();
    write(commandText(pending_->operation));
}

void TmuxControlClient::write(std::span<const std::uint8_t> command) {
    if (!transport_->admitInput(command)) closeWith({FailureCase::inputRejected, {}});
}

void TmuxControlClient::writeText(std::string_view command) {
    write({reinterpret_cast<const std::uint8_t*>(command.data()), command.size()});
}

// The slot, the deadline and the count are released before the callback runs, so a completion may
// request more work even if the client was at its limit.
void TmuxControlClient::complete(const std::function<void(Operation&)>& deliver) {
    Operation operation = std::move(pending_->operation);
    pending_.reset();
    clearDeadline();
    admission_.withLock([](Admission& a) { --a.requests; });
    deliver(operation);
}

void TmuxControlClient::failOperation(Operation& operation, const Failure& failure) {
    admission_.withLock([](Admission& a) { --a.requests; });
    std::visit(
        [&failure](auto& op) {
            // A detach carries no completion, so there is nothing to call for it.
            if constexpr (!std::is_same_v<std::decay_t<decltype(op)>, DetachOperation>) {
                if (op.complete) op.complete(failure);
            }
        },
        operation);
}

void TmuxControlClient::closeWith(Failure failure, bool detached) {
    if (phase_ == Phase::closed) return;
    // Set before any callback, so a nested close returns at the top and the first reason is kept
    // for late arrivals.
    phase_ = Phase::closed;
    closedBy_ = failure;
    // Needed for closes that begin on the queue, such as a timeout or protocol error, which did
    // not pass through stop.
    admission_.withLock([](Admission& a) { a.stopping = true; });
    deadline_.reset();
    timer_ = {};
    if (pending_) {
        Operation operation = std::move(pending_->operation);
        pending_.reset();
        failOperation(operation, failure);
    }
    // The pending operation fails first, then the waiting ones in order of admission. Each is
    // taken out of the queue before its callback runs. The observer hears of the end last.
    while (!waiting_.empty()) {
        Operation operation = std::move(waiting_.front());
        waiting_.pop_front();
        failOperation(operation, failure);
    }
    attachmentDetached_ = detached;
    if (!detached) transport_->terminate();
    if (detached) {
        observe_(Detached{});
    } else {
        observe_(Closed{std::move(failure)});
    }
}

void TmuxControlClient::stop(Failure failure) {
    // The exchange returns the old value, so only the first stop goes on and later reasons are
    // dropped.
    const bool first = admission_.withLock([](Admission& a) { return !std::exchange(a.stopping, true); });
    if (!first) return;
    queue_->async([self = shared_from_this(), failure = std::move(failure)]() mutable {
        // This block runs behind output queued earlier, so that is parsed first. If the stream
        // broke off where the parser cannot end, its failure replaces the plain end of stream.
        if (failure.failureCase == FailureCase::endOfStream) {
            try {
                self->parser_.finish();
            } catch (const TmuxControlParser::Failure& parserFailure) {
                failure = {FailureCase::protocolError, parserFailure.failureCase()};
            }
        }
        self->closeWith(std::move(failure));
    });
}

void TmuxControlClient::armDeadline() {
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    timer_ = OmbryDispatch::DispatchSource::timer(queue_, timeout_);
    // The client holds the timer, so the handler takes a weak reference to avoid a cycle.
    timer_.setEventHandler([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deadlineFired();
    });
    timer_.activate();
}

void TmuxControlClient::clearDeadline() {
    deadline_.reset();
    timer_ = {};
}

void TmuxControlClient::deadlineFired() {
    // A replaced timer may already have its handler queued. With a 10 s timeout armed at 0 and
    // again at 9, a stray call at 10 sees a deadline of 19 and does nothing; a cleared deadline is
    // ignored as well.
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
        closeWith({FailureCase::timeout, {}});
    }
}

}  // namespace TermPTY
