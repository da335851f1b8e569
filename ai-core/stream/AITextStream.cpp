/*
 * Runs a producer in a task and carries its events to a consumer through a bounded channel. The
 * producer writes through the continuation, which checks each event against the shared state under
 * a lock, and an iterator reads the channel from the other side. The first ending recorded in that
 * state wins, be it a completion, a broken limit or a cancellation. When the producer returns
 * without having completed the stream, a final response is built from the delta text gathered so
 * far. When it fails, the failure hook runs first and the channel is finished with the error.
 */
#include "ai-core/stream/AITextStream.h"

#include "platform/async/Async.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;
using Channel = OmbryAsync::BoundedChannel<AITextStreamEvent>;

namespace {

AIError responseTooLarge() {
    return AIError::provider(AIProviderErrorCategory::responseTooLarge);
}

// Applies the stream's rules to one event under the state lock and offers it to the channel.
// Returns the failure that must end the stream, if any.
std::optional<AIError> accept(AITextStreamContinuation::Shared::StreamState& state,
                              AITextStreamEvent event, Channel& channel) {
    // Events after the end are dropped silently and do not count as a failure.
    if (state.completed) return std::nullopt;
    if (event.kind == AITextStreamEvent::Kind::delta && event.text) {
        auto bytes = static_cast<std::int64_t>(event.text->size());
        if (bytes == 0) return std::nullopt;
        std::int64_t total = 0;
        // The cap is inclusive: with 8 bytes stored and a cap of 10, a delta of 2 bytes passes and
        // one of 3 fails the stream. The refused delta is not added to the text.
        if (__builtin_add_overflow(state.textBytes, bytes, &total) ||
            total > state.maximumTextBytes) {
            state.completed = true;
            state.failure = responseTooLarge();
            return state.failure;
        }
        state.textBytes = total;
        state.text += *event.text;
    } else if (event.kind == AITextStreamEvent::Kind::completed) {
        // A completion is measured by its own text alone, not added to the deltas, and one without
        // a response counts as 0 bytes.
        auto bytes = event.response ? static_cast<std::int64_t>(event.response->text.size()) : 0;
        if (bytes > state.maximumTextBytes) {
            state.completed = true;
            state.failure = responseTooLarge();
            return state.failure;
        }
        state.completed = true;
    }
    // The offer is made with the state lock held, so a consumer that takes the event at once
    // cannot lower queuedEvents before it has been raised here.
    switch (channel.offer(std::move(event))) {
        case Channel::Offer::enqueued:
            ++state.queuedEvents;
            return std::nullopt;
        case Channel::Offer::dropped:
            state.completed = true;
            state.failure = responseTooLarge();
            return state.failure;
        // The channel has already ended, so the state is closed without recording a failure, and
        // later events stop at the first check.
        case Channel::Offer::terminated:
            state.completed = true;
            return std::nullopt;
    }
    return std::nullopt;
}

Awaitable<void> runProducer(std::int64_t maximumBufferedEvents, std::int64_t maximumTextBytes,
                            AITextStream::Producer producer, AITextStream::FailureHook failureHook,
                            AITextStreamContinuation continuation,
                            std::shared_ptr<AITextStreamContinuation::Shared> shared) {
    std::exception_ptr failure;
    try {
        // The constructor raises the limits to usable values to build the channel, but the given
        // ones arrive here, so a zero or negative limit reaches the consumer as a stream failure
        // instead of an exception from the constructor.
        if (maximumBufferedEvents <= 0 || maximumTextBytes <= 0)
            throw AIError::provider(AIProviderErrorCategory::badRequest);
        co_await OmbryAsync::checkCancellation();
        // The producer is a parameter held in this coroutine's frame, which keeps the captures of
        // a coroutine lambda alive while it is awaited.
        auto running = producer(continuation);
        co_await std::move(running);
        // A producer that returns normally after being cancelled must not have its partial text
        // turned into a successful response.
        co_await OmbryAsync::checkCancellation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The text is copied out and yielded after the lock is released, because yield takes the
        // same lock.
        auto text = shared->state.withLock([](auto& state) -> std::optional<std::string> {
            if (state.completed) return std::nullopt;
            return state.text;
        });
        if (text) {
            AIModelResponse response;
            response.text = std::move(*text);
            response.finishReason = AIFinishReason::stop;
            continuation.yield(AITextStreamEvent::completed(std::move(response)));
        }
        shared->channel->finish();
        co_return;
    }
    // The failure recorded first is the cause. What the producer threw may only be its result,
    // such as the error from checkCapacity or from a cancelled task.
    auto recorded = continuation.recordedFailure();
    AIError error = recorded ? *recorded : AIError::normalizing(failure);
    if (failureHook) {
        auto hook = failureHook(error);
        co_await std::move(hook);
    }
    shared->channel->finish(std::make_exception_ptr(error));
}

}  // namespace

// A truncated response is never delivered as a completion; it ends the stream with an
// output-truncated failure. In both paths the channel is finished after the lock is released.
void AITextStreamContinuation::yield(AITextStreamEvent event) const {
    auto& shared = *shared_;
    if (event.kind == AITextStreamEvent::Kind::completed && event.response &&
        event.response->isTruncated()) {
        bool ended = shared.state.withLock([](auto& state) {
            if (state.completed) return false;
            state.completed = true;
            state.failure = AIError::outputTruncated();
            return true;
        });
        if (ended) shared.channel->finish(std::make_exception_ptr(AIError::outputTruncated()));
        return;
    }
    auto failure = shared.state.withLock(
        [&](auto& state) { return accept(state, std::move(event), *shared.channel); });
    if (failure) shared.channel->finish(std::make_exception_ptr(*failure));
}

void AITextStreamContinuation::addDependency(AITextStream upstream) const {
    shared_->dependencies.withLock([&](auto& list) { list.push_back(std::move(upstream)); });
}

void AITextStreamContinuation::checkCapacity(std::string_view finalText) const {
    if (auto failure = recordedFailure()) throw *failure;
    // One free slot is needed for the final event: with a maximum of 256, 255 queued events pass
    // and 256 do not. Nothing is reserved, so a later yield can still use up the slot.
    bool fits = shared_->state.withLock([&](auto& state) {
        return state.queuedEvents < state.maximumBufferedEvents &&
               static_cast<std::int64_t>(finalText.size()) <= state.maximumTextBytes;
    });
    if (!fits) throw responseTooLarge();
}

void AITextStreamContinuation::fail(std::exception_ptr error) const {
    AIError normalized = AIError::normalizing(error);
    bool ended = shared_->state.withLock([&](auto& state) {
        if (state.completed) return false;
        state.completed = true;
        state.failure = normalized;
        return true;
    });
    if (ended) shared_->channel->finish(std::make_exception_ptr(normalized));
}

std::optional<AIError> AITextStreamContinuation::recordedFailure() const {
    return shared_->state.withLock([](auto& state) { return state.failure; });
}

AITextStream::AITextStream(std::int64_t maximumBufferedEvents, std::int64_t maximumTextBytes,
                           Producer producer, FailureHook failureHook) {
    std::int64_t bufferSize = std::max<std::int64_t>(maximumBufferedEvents, 1);
    auto shared = std::make_shared<AITextStreamContinuation::Shared>();
    shared->channel = Channel::make(static_cast<std::size_t>(bufferSize));
    shared->state.withLock([&](auto& state) {
        state.maximumBufferedEvents = bufferSize;
        state.maximumTextBytes = std::max<std::int64_t>(maximumTextBytes, 0);
    });
    continuation_ = AITextStreamContinuation(shared);
    task_ = OmbryAsync::Task::spawn(runProducer(maximumBufferedEvents, maximumTextBytes,
                                                std::move(producer), std::move(failureHook),
                                                continuation_, shared));
    shared->channel->setTerminationHandler([task = task_] { task.cancel(); });
}

AITextStream AITextStream::failing(AIError error) {
    // The co_return is never reached, but it makes the lambda a coroutine, so the error is thrown
    // when runProducer awaits it.
    return AITextStream([error](AITextStreamContinuation) -> Awaitable<void> {
        throw error;
        co_return;
    });
}

struct AITextStream::Iterator::CancelOnRelease {
    explicit CancelOnRelease(OmbryAsync::Task t) : task(std::move(t)) {}
    ~CancelOnRelease() { task.cancel(); }
    OmbryAsync::Task task;
};

AITextStream::Iterator AITextStream::makeIterator() const {
    Iterator iterator;
    iterator.channel_ = continuation_.shared_->channel;
    // The token belongs to this iterator and its copies, so releasing them cancels the producer
    // even while another iterator of the same stream is in use.
    iterator.token_ = std::make_shared<Iterator::CancelOnRelease>(task_);
    iterator.shared_ = continuation_.shared_;
    return iterator;
}

Awaitable<std::optional<AITextStreamEvent>> AITextStream::Iterator::next() {
    if (finished_) co_return std::nullopt;
    // After a completion the channel is not read again, so a failure that arrives later cannot
    // reach this consumer.
    if (deliveredCompletion_) {
        finished_ = true;
        co_return std::nullopt;
    }
    std::optional<AITextStreamEvent> event;
    std::exception_ptr failure;
    try {
        auto reading = channel_->next();
        event = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is thrown once; further calls return nothing.
    if (failure) {
        finished_ = true;
        token_->task.cancel();
        throw AIError::normalizing(failure);
    }
    // The channel ended without a completion or an error. That is reported as cancelled if the
    // consuming task was cancelled, and as an invalid response otherwise.
    if (!event) {
        finished_ = true;
        token_->task.cancel();
        bool cancelled = co_await OmbryAsync::isCancelled();
        if (cancelled) throw AIError::cancelled();
        throw AIError::provider(AIProviderErrorCategory::invalidResponse);
    }
    shared_->state.withLock([](auto& state) {
        state.queuedEvents = std::max<std::int64_t>(state.queuedEvents - 1, 0);
    });
    if (event->kind == AITextStreamEvent::Kind::completed) deliveredCompletion_ = true;
    co_return event;
}

Awaitable<AIModelResponse> AITextStream::finalResponse() const {
    auto iterator = makeIterator();
    std::optional<AIModelResponse> kept;
    for (;;) {
        auto reading = iterator.next();
        auto event = co_await std::move(reading);
        // A completion without a response also ends the loop and leaves kept empty, which is
        // reported as an invalid response.
        if (!event) break;
        if (auto response = event->completedResponse()) kept = *response;
    }
    if (!kept) throw AIError::provider(AIProviderErrorCategory::invalidResponse);
    co_return *kept;
}

Awaitable<void> AITextStream::waitUntilFinished() const {
    auto ending = task_.finished();
    co_await std::move(ending);
    // The list is read after the producer has ended, so dependencies it added while running are
    // included, and it is copied so that the lock is not held across the waits.
    auto upstreams = continuation_.shared_->dependencies.withLock([](auto& list) { return list; });
    for (const auto& upstream : upstreams) {
        auto waiting = upstream.waitUntilFinished();
        co_await std::move(waiting);
    }
}

void AITextStream::cancel() const {
    // The failure is recorded before the task is cancelled, so whatever error the producer throws
    // in response cannot replace it. After a completion, only the task is cancelled.
    continuation_.fail(AIError::cancelled());
    task_.cancel();
}

}  // namespace VarekAICore
