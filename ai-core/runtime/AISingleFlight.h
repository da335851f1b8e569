#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ai-core/base/StringRecord.h"
#include "ai-core/runtime/AIDeadline.h"
#include "ai-core/runtime/AILocked.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"

namespace VarekAICore {

// At most one operation of a kind in flight. A newcomer that finds the slot taken fails with
// AIError::busy() ("reject-while-busy", and any policy other than "cancel-previous"), or cancels
// the flight in progress and waits up to the hand-over timeout for its operation to end.
// Invariant: the slot is taken from the moment a run claims it until its operation has succeeded
// or its operation task has really ended, whichever comes first; an operation that ignores
// cancellation keeps the slot busy.
class AISingleFlight final {
  public:
    struct Policy : StringRecord<Policy> {
        using StringRecord::StringRecord;
        static const Policy rejectWhileBusy, cancelPrevious;
    };
    template <typename T>
    using Operation = std::function<OmbryAsync::Awaitable<T>()>;

    AISingleFlight(Policy policy, OmbryAsync::Duration handoverTimeout,
                   OmbryAsync::Clock& clock = OmbryAsync::continuousClock());
    AISingleFlight(const AISingleFlight&) = delete;
    AISingleFlight& operator=(const AISingleFlight&) = delete;

    const Policy& policy() const { return state_->policy; }
    OmbryAsync::Duration handoverTimeout() const { return state_->handoverTimeout; }
    bool isBusy() const;

    // Runs the operation in a task of its own once the slot is free, under the timeout when one
    // is given; the caller's cancellation is passed on to the operation.
    template <typename T>
    OmbryAsync::Awaitable<T> run(std::optional<OmbryAsync::Duration> timeout,
                                 Operation<T> operation);

    // Frees the slot when it holds this flight.
    void release(std::uint64_t flightID);

  private:
    struct Flight {
        std::uint64_t id;
        OmbryAsync::Task watcher;
        OmbryAsync::Task operation;
    };
    struct State {
        State(Policy p, OmbryAsync::Duration h, OmbryAsync::Clock& c)
            : policy(std::move(p)), handoverTimeout(h), clock(c) {}
        Policy policy;
        OmbryAsync::Duration handoverTimeout;
        OmbryAsync::Clock& clock;
        AILocked<std::optional<Flight>> active;
    };

    // Returns once the slot is free and claimed for the flight that claim() makes.
    OmbryAsync::Awaitable<void> acquire(std::function<Flight()> claim);
    static OmbryAsync::Awaitable<void> watch(OmbryAsync::Task operation, std::weak_ptr<State> state,
                                             std::uint64_t flightID);
    static std::uint64_t nextFlightID();

    std::shared_ptr<State> state_;
};

template <typename T>
OmbryAsync::Awaitable<T> AISingleFlight::run(std::optional<OmbryAsync::Duration> timeout,
                                             Operation<T> operation) {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    co_await OmbryAsync::checkCancellation();
    auto result = OmbryAsync::OneShot<Value>::make();
    std::uint64_t flightID = nextFlightID();
    OmbryAsync::Task operationTask;
    auto body =
        [](Operation<T> operation,
           std::shared_ptr<OmbryAsync::OneShot<Value>> result) -> OmbryAsync::Awaitable<void> {
        try {
            auto running = operation();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
                result->resolve(std::monostate{});
            } else {
                result->resolve(co_await std::move(running));
            }
        } catch (...) {
            result->fail(std::current_exception());
        }
    };
    // Runs under the slot's lock. Spawning only queues the new tasks on their own strands, so
    // nothing can reach the slot from inside.
    auto claim = [&]() -> Flight {
        operationTask = OmbryAsync::Task::spawn(body(std::move(operation), result));
        auto watcher = OmbryAsync::Task::spawn(watch(operationTask, state_, flightID));
        return Flight{flightID, watcher, operationTask};
    };
    auto acquiring = acquire(claim);
    co_await std::move(acquiring);

    auto waitForOperation = [result, operationTask]() -> OmbryAsync::Awaitable<Value> {
        return result->value(OmbryAsync::Notification::OnCancel::keepWaiting,
                             [operationTask] { operationTask.cancel(); });
    };
    std::optional<Value> value;
    if (timeout) {
        auto waiting = AIDeadline::run<Value>(*timeout, waitForOperation, state_->clock);
        value = co_await std::move(waiting);
    } else {
        auto waiting = waitForOperation();
        value = co_await std::move(waiting);
    }
    release(flightID);
    if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace VarekAICore
