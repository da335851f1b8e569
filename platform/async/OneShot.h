#pragma once

#include "platform/async/Async.h"
#include "platform/async/Notification.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace OmbryAsync {

// A result that is settled once, by whoever comes first, and awaited by anyone.
// Invariant: the first resolve or fail decides; later offers are dropped and reported false.
template <typename T>
class OneShot final {
public:
    static std::shared_ptr<OneShot> make() { return std::shared_ptr<OneShot>(new OneShot()); }

    bool resolve(T value) { return settle(Outcome(std::in_place_index<0>, std::move(value))); }
    bool fail(std::exception_ptr error) { return settle(Outcome(std::in_place_index<1>, error)); }

    bool isSettled() const { return settled_->isNotified(); }

    // Waits for the outcome and returns the value or rethrows the failure. With stopWaiting, a
    // cancellation of the waiting task ends the wait with CancellationError.
    Awaitable<T> value(Notification::OnCancel policy = Notification::OnCancel::keepWaiting,
                       std::function<void()> onCancel = {}) {
        auto keep = settled_;
        auto waiting = keep->wait(policy, std::move(onCancel));
        bool notified = co_await std::move(waiting);
        if (!notified) throw CancellationError();
        co_return take();
    }

    // The settled outcome; only after isSettled().
    T take() {
        std::lock_guard lock(mutex_);
        if (outcome_->index() == 1) std::rethrow_exception(std::get<1>(*outcome_));
        return std::get<0>(*outcome_);
    }

private:
    using Outcome = std::variant<T, std::exception_ptr>;
    OneShot() = default;

    bool settle(Outcome outcome) {
        {
            std::lock_guard lock(mutex_);
            if (outcome_) return false;
            outcome_ = std::move(outcome);
        }
        settled_->notify();
        return true;
    }

    std::mutex mutex_;
    std::optional<Outcome> outcome_;
    std::shared_ptr<Notification> settled_ = Notification::make();
};

}  // namespace OmbryAsync
