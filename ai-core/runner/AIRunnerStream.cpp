// The streaming runs of the runner: admission under the overall deadline, then the model's own
// stream relayed under event deadlines and checks into the caller's stream, with exactly one
// receipt recorded before the caller sees the completion or the error.
#include "ai-core/runner/AIRunner.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

// State of one streaming run, shared by the producer, the relay and the stream's error callback.
// Each of them holds it by shared_ptr, so it lasts until the last one is done. Control goes from
// stream to produce, which admits the request and then runs relay, inside the flight if there is
// one.
struct AIRunner::StreamRun {
    StreamRun(std::shared_ptr<AIRunner> r, AIGenerationRequest q, UUID id, AIExecutionStart s,
              std::function<void(const AIExecutionReceipt&)> callback)
        : runner(std::move(r)),
          request(std::move(q)),
          receiptID(id),
          start(s),
          onReceipt(std::move(callback)) {}

    std::shared_ptr<AIRunner> runner;
    AIGenerationRequest request;
    UUID receiptID;
    AIExecutionStart start;
    std::function<void(const AIExecutionReceipt&)> onReceipt;
    // Claimed by exchange before the receipt is built, so of several reporters the first decides
    // the outcome. A later one returns at once, without waiting for the first hand-off to end.
    AILocked<bool> recorded{false};
    // Time from the run's start to the first non-empty text delta, so admission and the wait for
    // the flight are included. With a start at 10.0 s and deltas at 10.4 s and 10.9 s it stays at
    // 400 ms. Empty if no text arrived.
    AILocked<std::optional<OmbryAsync::Duration>> firstDelta;

    // Only the first call has an effect.
    static Awaitable<void> recordReceipt(std::shared_ptr<StreamRun> run, AIExecutionOutcome outcome,
                                         std::optional<AIModelResponse> response) {
        if (run->recorded.exchange(true)) co_return;
        auto delta = run->firstDelta.withLock([](auto& value) { return value; });
        AIExecutionReceipt receipt =
            run->runner->makeReceipt(run->receiptID, run->request, run->start, std::move(outcome),
                                     response ? &*response : nullptr, true, delta);
        auto handing = run->runner->handOff(receipt);
        co_await std::move(handing);
        // Runs after the hand-off has ended; the callback is empty for the overload that takes
        // only a request.
        if (run->onReceipt) run->onReceipt(receipt);
    }

    // Returns the last completed response, or nothing if the model's stream ended without one. On
    // failure it records the receipt, fails the caller's stream and rethrows.
    static Awaitable<std::optional<AIModelResponse>> relay(std::shared_ptr<StreamRun> run,
                                                           AITextStreamContinuation caller,
                                                           bool incremental) {
        const auto& configuration = run->runner->configuration_;
        AITextStream upstream = run->runner->model_->stream(run->request);
        // A model that does not stream incrementally may send nothing until its answer is whole,
        // so its first event gets the overall timeout and no limit applies between events. With a
        // timeout of 30 s, the first event may take 30 s, whatever firstEventTimeout says.
        auto firstEvent =
            incremental ? configuration.firstEventTimeout : std::optional(configuration.timeout);
        auto betweenEvents = incremental ? configuration.betweenEventsTimeout : std::nullopt;
        AITextStream deadlined =
            upstream.withEventDeadlines(firstEvent, betweenEvents, run->runner->clock_);
        // Optional so that it can be released before the waits for the stream's end further down.
        std::optional<AITextStream::Iterator> iterator = deadlined.makeIterator();
        std::optional<AIModelResponse> lastResponse;
        std::exception_ptr failure;
        try {
            for (;;) {
                auto reading = iterator->next();
                auto event = co_await std::move(reading);
                if (!event) break;
                // The caller's stream may have failed while the read was suspended; its error then
                // ends the run before the event is processed.
                if (auto recordedFailure = caller.recordedFailure()) throw *recordedFailure;
                if (event->kind == AITextStreamEvent::Kind::delta && event->text &&
                    !event->text->empty()) {
                    auto elapsed = run->runner->clock_.now() - run->start.instant;
                    run->firstDelta.withLock([&](auto& value) {
                        if (!value) value = elapsed;
                    });
                }
                // Checked before the yield, so malformed calls do not reach the caller.
                if (event->kind == AITextStreamEvent::Kind::toolCalls)
                    AIToolCallChecks::validateToolCalls(
                        event->calls, AIError::provider(AIProviderErrorCategory::invalidResponse));
                const AIModelResponse* completed = event->completedResponse();
                if (!completed) {
                    caller.yield(std::move(*event));
                    if (auto recordedFailure = caller.recordedFailure()) throw *recordedFailure;
                    continue;
                }
                // These checks come before the receipt because a recorded outcome cannot be
                // changed: a failure after recordReceipt leaves it as generated.
                if (completed->isTruncated()) throw AIError::outputTruncated();
                AIToolCallChecks::validateResponseToolCalls(*completed);
                caller.checkCapacity(completed->text);
                // Copied because the event is moved into the yield below, while the response is
                // still needed as the return value.
                AIModelResponse response = *completed;
                auto recording = recordReceipt(run, AIExecutionOutcome::generated(), response);
                co_await std::move(recording);
                caller.yield(std::move(*event));
                if (auto recordedFailure = caller.recordedFailure()) throw *recordedFailure;
                lastResponse = std::move(response);
            }
        } catch (...) {
            // C++ does not allow co_await inside a catch handler, so the exception is kept and
            // dealt with after it.
            failure = std::current_exception();
        }
        iterator.reset();  // releasing it cancels the relay or the model's producer
        if (!failure) {
            auto waiting = deadlined.waitUntilFinished();
            co_await std::move(waiting);
            co_return lastResponse;
        }
        // The caller's own failure takes precedence in the receipt, since the caught exception may
        // merely follow from it.
        auto recordedFailure = caller.recordedFailure();
        AIError runError = recordedFailure ? *recordedFailure : AIError::normalizing(failure);
        auto recording = recordReceipt(run, AIExecutionOutcome::from(runError), std::nullopt);
        co_await std::move(recording);
        // Comes after the receipt, so that it exists when the caller sees the error, and before
        // the wait, so that the caller need not sit through the model's wind-down.
        caller.fail(failure);
        auto waiting = deadlined.waitUntilFinished();
        co_await std::move(waiting);
        std::rethrow_exception(failure);
    }

    static Awaitable<void> produce(std::shared_ptr<StreamRun> run,
                                   AITextStreamContinuation caller) {
        auto runner = run->runner;
        std::exception_ptr failure;
        try {
            AIDeadline::Operation<void> admission = [runner, request = run->request] {
                return runner->admit(request);
            };
            // This deadline covers admission only; the relay has its own event deadlines.
            auto admitting =
                AIDeadline::run<void>(runner->configuration_.timeout, admission, runner->clock_);
            co_await std::move(admitting);
            co_await OmbryAsync::checkCancellation();
            bool incremental = runner->model_->streamsIncrementally();
            std::optional<AIModelResponse> last;
            if (runner->flight_) {
                AISingleFlight::Operation<std::optional<AIModelResponse>> relaying =
                    [run, caller, incremental] { return relay(run, caller, incremental); };
                auto flying =
                    runner->flight_->run<std::optional<AIModelResponse>>(std::nullopt, relaying);
                last = co_await std::move(flying);
            } else {
                auto relaying = relay(run, caller, incremental);
                last = co_await std::move(relaying);
            }
            // Takes effect only when the stream ended without a completed event; the receipt then
            // says generated but carries no usage. Otherwise relay has already recorded one.
            auto recording = recordReceipt(run, AIExecutionOutcome::generated(), std::move(last));
            co_await std::move(recording);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        AIError normalized = AIError::normalizing(failure);
        // Records failures that relay did not, such as a refused admission. After a failure inside
        // relay this call changes nothing, and the throw only passes the error on.
        auto recording = recordReceipt(run, AIExecutionOutcome::from(normalized), std::nullopt);
        co_await std::move(recording);
        throw normalized;
    }
};

AITextStream AIRunner::stream(AIGenerationRequest request) {
    return stream(std::move(request), UUID::random(), nullptr);
}

AITextStream AIRunner::stream(AIGenerationRequest request, UUID receiptID,
                              std::function<void(const AIExecutionReceipt&)> onReceipt) {
    // Taken before the stream is built, so latency and first delta count from the request.
    AIExecutionStart start = takeStart();
    auto run = std::make_shared<StreamRun>(shared_from_this(), std::move(request), receiptID, start,
                                           std::move(onReceipt));
    return AITextStream(
        AITextStream::standardBufferedEvents, AITextStream::standardTextBytes,
        [run](AITextStreamContinuation caller) {
            return StreamRun::produce(run, std::move(caller));
        },
        [run](AIError error) {
            return StreamRun::recordReceipt(run, AIExecutionOutcome::from(error), std::nullopt);
        });
}

}  // namespace VarekAICore
