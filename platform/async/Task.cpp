/*
 * Runs coroutines as tasks, each on a strand of its own, and tracks their cancellation and end.
 * The task handles and the completion handler share one State; cancel() posts to its strand, and
 * completion fires the notification that the waiting methods await. A handle without a state
 * counts as finished.
 */
#include "platform/async/Task.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/bind_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>

namespace OmbryAsync {

namespace {

std::atomic<std::size_t> liveTasks{0};

}  // namespace

struct Task::State {
    explicit State(asio::strand<Executor> s) : strand(std::move(s)) {}
    asio::strand<Executor> strand;
    asio::cancellation_signal signal;     // touched on the strand only
    bool done = false;                    // touched on the strand only
    std::atomic<bool> cancelRequested{false};
    std::shared_ptr<Notification> finished = Notification::make();
};

namespace {

Awaitable<void> runBody(Awaitable<void> body, std::shared_ptr<Task::State> state) {
    // By default Asio throws from a co_await in a cancelled coroutine; turned off, the body can
    // read the state through isCancelled().
    co_await asio::this_coro::throw_if_cancelled(false);
    // A task cancelled before it first ran starts cancelled, so it can tell before doing anything.
    if (state->cancelRequested.load()) state->signal.emit(asio::cancellation_type::terminal);
    // The completion handler still holds the state, so the signal outlives this reference.
    state.reset();
    try {
        // As a local of this block, the body's frame is destroyed before the task is reported
        // finished.
        auto running = std::move(body);
        co_await std::move(running);
    } catch (...) {
        // A task reports its outcome through what it resolves; an escaping failure just ends it.
    }
}

}  // namespace

Task Task::spawn(Awaitable<void> body) { return spawn(defaultExecutor(), std::move(body)); }

Task Task::spawn(const Executor& executor, Awaitable<void> body) {
    Task task;
    task.state_ = std::make_shared<State>(asio::make_strand(executor));
    auto state = task.state_;
    // Raised before co_spawn, because the body may end on another thread before spawn() returns.
    ++liveTasks;
    asio::co_spawn(state->strand, runBody(std::move(body), state),
                   asio::bind_cancellation_slot(
                       state->signal.slot(),
                       asio::bind_executor(state->strand, [state](std::exception_ptr) {
                           state->done = true;
                           // Lowered before notify(), so a waiter woken by this task no longer
                           // finds it counted.
                           --liveTasks;
                           state->finished->notify();
                       })));
    return task;
}

void Task::cancel() const {
    // The exchange lets only the first request post a signal.
    if (!state_ || state_->cancelRequested.exchange(true)) return;
    asio::post(state_->strand, [state = state_] {
        // The task may have ended while this was queued.
        if (!state->done) state->signal.emit(asio::cancellation_type::terminal);
    });
}

bool Task::isCancelRequested() const { return state_ && state_->cancelRequested.load(); }

bool Task::isFinished() const { return !state_ || state_->finished->isNotified(); }

Awaitable<void> Task::finished() const {
    if (!state_) co_return;
    // Held in this frame, so the wait does not depend on the Task object staying alive.
    auto note = state_->finished;
    auto waiting = note->wait(Notification::OnCancel::keepWaiting);
    co_await std::move(waiting);
}

Awaitable<void> Task::finishedForwardingCancellation() const {
    if (!state_) co_return;
    auto note = state_->finished;
    Task self = *this;
    // Cancelling the waiter cancels this task too, yet the wait lasts until it has ended.
    auto waiting = note->wait(Notification::OnCancel::keepWaiting, [self] { self.cancel(); });
    co_await std::move(waiting);
}

Awaitable<void> Task::finishedUnlessCancelled() const {
    if (!state_) co_return;
    auto note = state_->finished;
    auto waiting = note->wait(Notification::OnCancel::stopWaiting);
    bool ended = co_await std::move(waiting);
    // Only the wait was cancelled; the task itself runs on.
    if (!ended) throw CancellationError();
}

std::size_t liveTaskCount() { return liveTasks.load(); }

}  // namespace OmbryAsync
