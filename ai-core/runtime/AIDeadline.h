#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <variant>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "platform/async/Async.h"
#include "platform/async/Clock.h"
#include "platform/async/OneShot.h"
#include "platform/async/Task.h"

namespace VarekAICore {

// Bounds the running time of one asynchronous operation: the operation and a timer run side by
// side as independent tasks, and the first of three racers decides (the operation's outcome, the
// timer's AIError::timeout(), the caller's cancellation as AIError::cancelled()). The losers are
// asked to cancel and never awaited; a late outcome is dropped.
class AIDeadline final {
  public:
    template <typename T>
    using Operation = std::function<OmbryAsync::Awaitable<T>()>;

    // Fails with OmbryAsync::CancellationError when the caller is already cancelled, and with
    // AIError::timeout() at once when the timeout is not positive (the operation is never called).
    template <typename T>
    static OmbryAsync::Awaitable<T> run(OmbryAsync::Duration timeout, Operation<T> operation,
                                        OmbryAsync::Clock& clock = OmbryAsync::continuousClock());

  private:
    template <typename T>
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // The race state of one call: the first outcome settles it, and the tasks are cancelled then.
    struct Gate {
        std::mutex mutex;
        bool resolved = false;
        std::vector<OmbryAsync::Task> tasks;

        // Marks the race resolved and hands out the tasks to cancel.
        void takeTasksOnResolution(std::vector<OmbryAsync::Task>& out) {
            std::lock_guard lock(mutex);
            resolved = true;
            out.swap(tasks);
        }
        void track(std::vector<OmbryAsync::Task> started) {
            {
                std::lock_guard lock(mutex);
                if (!resolved) {
                    tasks = std::move(started);
                    return;
                }
            }
            for (auto& task : started) task.cancel();
        }
    };

    template <typename T>
    static void settle(const std::shared_ptr<Gate>& gate,
                       const std::shared_ptr<OmbryAsync::OneShot<Value<T>>>& outcome,
                       std::variant<Value<T>, std::exception_ptr> result) {
        bool won = result.index() == 0 ? outcome->resolve(std::move(std::get<0>(result)))
                                       : outcome->fail(std::get<1>(result));
        if (!won) return;
        std::vector<OmbryAsync::Task> losers;
        gate->takeTasksOnResolution(losers);
        for (auto& task : losers) task.cancel();
    }

    template <typename T>
    static OmbryAsync::Awaitable<void> runOperation(
        Operation<T> operation, std::shared_ptr<Gate> gate,
        std::shared_ptr<OmbryAsync::OneShot<Value<T>>> outcome);
    template <typename T>
    static OmbryAsync::Awaitable<void> runTimer(
        OmbryAsync::Duration timeout, OmbryAsync::Clock& clock, std::shared_ptr<Gate> gate,
        std::shared_ptr<OmbryAsync::OneShot<Value<T>>> outcome);
};

template <typename T>
OmbryAsync::Awaitable<void> AIDeadline::runOperation(
    Operation<T> operation, std::shared_ptr<Gate> gate,
    std::shared_ptr<OmbryAsync::OneShot<Value<T>>> outcome) {
    std::variant<Value<T>, std::exception_ptr> result;
    try {
        auto running = operation();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(running);
            result.template emplace<0>();
        } else {
            result.template emplace<0>(co_await std::move(running));
        }
    } catch (...) {
        result.template emplace<1>(std::current_exception());
    }
    settle<T>(gate, outcome, std::move(result));
}

template <typename T>
OmbryAsync::Awaitable<void> AIDeadline::runTimer(
    OmbryAsync::Duration timeout, OmbryAsync::Clock& clock, std::shared_ptr<Gate> gate,
    std::shared_ptr<OmbryAsync::OneShot<Value<T>>> outcome) {
    bool elapsed = true;
    try {
        auto sleeping = clock.sleepFor(timeout);
        co_await std::move(sleeping);
    } catch (...) {
        elapsed = false;  // cancelled: the race was decided elsewhere
    }
    if (elapsed) settle<T>(gate, outcome, std::make_exception_ptr(AIError::timeout()));
}

template <typename T>
OmbryAsync::Awaitable<T> AIDeadline::run(OmbryAsync::Duration timeout, Operation<T> operation,
                                         OmbryAsync::Clock& clock) {
    co_await OmbryAsync::checkCancellation();
    if (timeout <= OmbryAsync::Duration::zero()) throw AIError::timeout();
    auto gate = std::make_shared<Gate>();
    auto outcome = OmbryAsync::OneShot<Value<T>>::make();
    auto operationTask =
        OmbryAsync::Task::spawn(runOperation<T>(std::move(operation), gate, outcome));
    auto timerTask = OmbryAsync::Task::spawn(runTimer<T>(timeout, clock, gate, outcome));
    gate->track({operationTask, timerTask});
    // The caller's cancellation is the third racer.
    auto onCancel = [gate, outcome] {
        settle<T>(gate, outcome, std::make_exception_ptr(AIError::cancelled()));
    };
    auto waiting = outcome->value(OmbryAsync::Notification::OnCancel::keepWaiting, onCancel);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(waiting);
    } else {
        co_return co_await std::move(waiting);
    }
}

}  // namespace VarekAICore
