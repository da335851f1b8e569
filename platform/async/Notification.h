#pragma once

#include "platform/async/Async.h"
#include "platform/async/UniqueFunction.h"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace OmbryAsync {

// A set-once signal that any number of coroutines can wait for, from any thread.
// Invariants: once notified it stays notified; every parked waiter is resumed exactly once, on its
// own executor, never while the internal lock is held.
class Notification final : public std::enable_shared_from_this<Notification> {
public:
    // What a wait does when its task is cancelled: stop at once, or keep waiting (after running
    // the wait's cancellation action, which typically forwards the cancellation elsewhere).
    enum class OnCancel { stopWaiting, keepWaiting };

    static std::shared_ptr<Notification> make() { return std::shared_ptr<Notification>(new Notification()); }

    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    // Wakes every waiter; later calls do nothing.
    void notify();
    bool isNotified() const;

    // Waits until notified. Returns true when notified, false when the wait stopped because its
    // task was cancelled. onCancel runs at most once, when the task is or becomes cancelled.
    Awaitable<bool> wait(OnCancel policy, std::function<void()> onCancel = {});

private:
    Notification() = default;

    struct Waiter {
        std::uint64_t id;
        UniqueFunction<void(bool)> resume;
    };

    template <typename Handler>
    void park(Handler handler, OnCancel policy, std::function<void()> onCancel);
    void resumeWaiter(std::uint64_t id, bool notified);

    mutable std::mutex mutex_;
    bool notified_ = false;
    std::uint64_t nextID_ = 0;
    std::vector<Waiter> waiters_;
};

template <typename Handler>
void Notification::park(Handler handler, OnCancel policy, std::function<void()> onCancel) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    auto executor = asio::get_associated_executor(handler);
    auto resume = [handler = std::move(handler), executor, slot](bool notified) mutable {
        // Posted, so the waiter never resumes inside notify() and the slot is cleared on the
        // waiter's own executor.
        asio::post(executor, [handler = std::move(handler), slot, notified]() mutable {
            if (slot.is_connected()) slot.clear();
            std::move(handler)(notified);
        });
    };
    std::uint64_t id = 0;
    {
        std::unique_lock lock(mutex_);
        if (notified_) {
            lock.unlock();
            resume(true);
            return;
        }
        id = nextID_++;
        waiters_.push_back(Waiter{id, UniqueFunction<void(bool)>(std::move(resume))});
    }
    if (slot.is_connected()) {
        auto self = shared_from_this();
        slot.assign([self, id, policy, onCancel = std::move(onCancel)](asio::cancellation_type) mutable {
            if (onCancel) std::exchange(onCancel, nullptr)();
            if (policy == OnCancel::stopWaiting) self->resumeWaiter(id, false);
        });
    }
}

// Note on style in the coroutines of this tree: g++ 12 can destroy a temporary with a destructor
// twice when it sits in the same full-expression as a co_await; so awaited operations are first
// made into named locals and then awaited.
inline Awaitable<bool> Notification::wait(OnCancel policy, std::function<void()> onCancel) {
    auto self = shared_from_this();
    bool cancelled = co_await isCancelled();
    if (cancelled) {
        if (onCancel) std::exchange(onCancel, nullptr)();
        if (policy == OnCancel::stopWaiting) co_return isNotified();
    }
    auto initiation = [self, policy, onCancel = std::move(onCancel)](auto handler) mutable {
        self->park(std::move(handler), policy, std::move(onCancel));
    };
    auto operation = asio::async_initiate<decltype(asio::use_awaitable), void(bool)>(
        std::move(initiation), asio::use_awaitable);
    bool notified = co_await std::move(operation);
    co_return notified;
}

}  // namespace OmbryAsync
