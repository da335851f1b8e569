#pragma once

#include "platform/async/Async.h"
#include "platform/async/Notification.h"

#include <asio/cancellation_signal.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <cstddef>
#include <memory>

namespace OmbryAsync {

// An independent task: a coroutine spawned on its own strand of an executor (the default one
// unless given), not a child of its creator. The handle can cancel it and wait for its end;
// copies of a handle share the task. Dropping every handle neither cancels nor stops it.
// Inside a task a cancellation never throws by itself: operations check for it
// (checkCancellation, the clock's sleeps, cancellable waits) and a body ends as it sees fit.
class Task final {
public:
    Task() = default;

    static Task spawn(Awaitable<void> body);
    static Task spawn(const Executor& executor, Awaitable<void> body);

    explicit operator bool() const { return state_ != nullptr; }

    // Asks the task to stop: its pending operation and later checks see the cancellation.
    // Safe from any thread, any number of times; no effect on an ended task.
    void cancel() const;
    bool isCancelRequested() const;
    bool isFinished() const;

    // Waits for the task to end. The wait itself ignores the waiter's cancellation.
    Awaitable<void> finished() const;
    // Waits for the task to end; when the waiting task is cancelled meanwhile, the cancellation
    // is passed on to this task and the wait goes on until it has ended.
    Awaitable<void> finishedForwardingCancellation() const;
    // Waits for the task to end; fails with CancellationError when the waiting task is cancelled
    // first (this task is left alone).
    Awaitable<void> finishedUnlessCancelled() const;

    bool operator==(const Task& other) const { return state_ == other.state_; }

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Tasks spawned and not yet ended, process-wide; tests check that none is left behind.
std::size_t liveTaskCount();

}  // namespace OmbryAsync
