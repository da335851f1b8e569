#pragma once

#include "platform/async/Async.h"
#include "platform/async/Notification.h"

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace OmbryAsync {

// A multi-producer, single-consumer queue with a bounded buffer that keeps the oldest items:
// an item offered to a full buffer is dropped, never waited for.
// Invariants: the buffer never holds more than its capacity; items are read in offer order;
// after finish() the buffered items are still read, then the end (or the finishing error, once);
// the termination handler runs exactly once, outside the lock, when the channel first ends.
template <typename T>
class BoundedChannel final : public std::enable_shared_from_this<BoundedChannel<T>> {
public:
    enum class Offer { enqueued, dropped, terminated };

    static std::shared_ptr<BoundedChannel> make(std::size_t capacity) {
        return std::shared_ptr<BoundedChannel>(new BoundedChannel(capacity < 1 ? 1 : capacity));
    }

    void setTerminationHandler(std::function<void()> handler) {
        std::unique_lock lock(mutex_);
        if (terminated_) {
            lock.unlock();
            if (handler) handler();
            return;
        }
        onTermination_ = std::move(handler);
    }

    Offer offer(T item) {
        std::shared_ptr<Notification> wake;
        {
            std::lock_guard lock(mutex_);
            if (terminated_) return Offer::terminated;
            if (buffer_.size() >= capacity_) return Offer::dropped;
            buffer_.push_back(std::move(item));
            wake = std::exchange(readerWake_, nullptr);
        }
        if (wake) wake->notify();
        return Offer::enqueued;
    }

    // Ends the channel, normally or with an error; only the first end counts.
    void finish(std::exception_ptr error = nullptr) { end(error, false); }

    bool isTerminated() const {
        std::lock_guard lock(mutex_);
        return terminated_;
    }

    // The next item, or nothing at the end. Rethrows the finishing error once, after the buffered
    // items. A reader whose task is cancelled while it waits ends the channel and sees the end.
    Awaitable<std::optional<T>> next() {
        auto self = this->shared_from_this();
        for (;;) {
            std::shared_ptr<Notification> wake;
            {
                std::lock_guard lock(mutex_);
                if (!buffer_.empty()) {
                    std::optional<T> item(std::move(buffer_.front()));
                    buffer_.pop_front();
                    co_return item;
                }
                if (terminated_) {
                    if (auto error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
                    co_return std::nullopt;
                }
                wake = readerWake_ = Notification::make();
            }
            auto waiting = wake->wait(Notification::OnCancel::stopWaiting);
            bool woken = co_await std::move(waiting);
            if (!woken) {
                end(nullptr, true);
                co_return std::nullopt;
            }
        }
    }

private:
    explicit BoundedChannel(std::size_t capacity) : capacity_(capacity) {}

    void end(std::exception_ptr error, bool discardBuffer) {
        std::function<void()> handler;
        std::shared_ptr<Notification> wake;
        {
            std::lock_guard lock(mutex_);
            if (terminated_) return;
            terminated_ = true;
            error_ = error;
            if (discardBuffer) buffer_.clear();
            handler = std::move(onTermination_);
            wake = std::exchange(readerWake_, nullptr);
        }
        if (wake) wake->notify();
        if (handler) handler();
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<T> buffer_;
    bool terminated_ = false;
    std::exception_ptr error_;
    std::function<void()> onTermination_;
    std::shared_ptr<Notification> readerWake_;
};

}  // namespace OmbryAsync
