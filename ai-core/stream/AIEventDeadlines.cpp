// The event-deadline relay of a text stream: the upstream is pumped into a new stream under a
// timer armed for the first event and re-armed after each one.
#include "ai-core/runtime/DeadlineTimer.h"
#include "ai-core/stream/AITextStream.h"
#include "platform/async/OneShot.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

namespace {

// Runs as its own task and reports its end only through outcome, so relay learns of a normal end
// and of a failure in one place.
Awaitable<void> pump(AITextStream upstream, std::shared_ptr<DeadlineTimer> timer,
                     std::shared_ptr<AILocked<bool>> sawCompletion,
                     std::optional<OmbryAsync::Duration> betweenEvents,
                     AITextStreamContinuation down,
                     std::shared_ptr<OmbryAsync::OneShot<std::monostate>> outcome) {
    try {
        auto iterator = upstream.makeIterator();
        for (;;) {
            auto reading = iterator.next();
            auto event = co_await std::move(reading);
            if (!event) break;
            if (!event->completedResponse()) {
                // Any event without a completed response restarts the wait, including a completion
                // that carries no response.
                timer->arm(betweenEvents);
            } else {
                // The timer is stopped and the flag set before the event is passed on, so a
                // consumer that already holds the final response cannot have it followed by a
                // timeout.
                timer->disarm();
                sawCompletion->withLock([](bool& saw) { saw = true; });
            }
            down.yield(std::move(*event));
        }
        outcome->resolve(std::monostate{});
    } catch (...) {
        outcome->fail(std::current_exception());
    }
}

Awaitable<void> relay(AITextStream upstream, std::optional<OmbryAsync::Duration> firstEvent,
                      std::optional<OmbryAsync::Duration> betweenEvents, OmbryAsync::Clock& clock,
                      AITextStreamContinuation down) {
    down.addDependency(upstream);
    auto timer = DeadlineTimer::make(clock);
    auto sawCompletion = std::make_shared<AILocked<bool>>(false);
    auto pumpTask = std::make_shared<AILocked<OmbryAsync::Task>>();
    // The timer is armed before the pump exists, so the action looks the task up when it fires. It
    // copies the handle out and cancels after the lock is released.
    timer->setAction([pumpTask] { pumpTask->withLock([](auto& task) { return task; }).cancel(); });
    timer->arm(firstEvent);
    auto outcome = OmbryAsync::OneShot<std::monostate>::make();
    auto task =
        OmbryAsync::Task::spawn(pump(upstream, timer, sawCompletion, betweenEvents, down, outcome));
    pumpTask->withLock([&](auto& stored) { stored = task; });
    // A deadline that fired before the handle was stored cancelled only the empty placeholder, so
    // the real task is cancelled here.
    if (timer->hasFired()) task.cancel();

    std::exception_ptr failure;
    try {
        // Cancelling the relay cancels the pump, yet the wait goes on until the pump reports its
        // outcome.
        auto waiting = outcome->value(OmbryAsync::Notification::OnCancel::keepWaiting,
                                      [task] { task.cancel(); });
        co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    bool completed = sawCompletion->withLock([](bool& saw) { return saw; });
    bool fired = timer->hasFired();
    timer->disarm();
    // A pump that ended without an error after the deadline fired still counts as a timeout,
    // unless the completion had been seen.
    if (!failure) {
        if (completed || !fired) co_return;
        throw AIError::timeout();
    }
    // Completion wins over a late error, and a fired deadline wins over the cancellation error it
    // caused in the pump.
    if (completed) co_return;
    if (fired) throw AIError::timeout();
    std::rethrow_exception(failure);
}

}  // namespace

AITextStream AITextStream::withEventDeadlines(std::optional<OmbryAsync::Duration> firstEvent,
                                              std::optional<OmbryAsync::Duration> betweenEvents,
                                              OmbryAsync::Clock& clock) const {
    if (!firstEvent && !betweenEvents) return *this;
    // The stream is captured by value but the clock by reference, so the clock must outlive the
    // relayed stream.
    AITextStream upstream = *this;
    return AITextStream(
        [upstream, firstEvent, betweenEvents, &clock](AITextStreamContinuation down) {
            return relay(upstream, firstEvent, betweenEvents, clock, std::move(down));
        });
}

}  // namespace VarekAICore
