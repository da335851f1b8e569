// The outcome of work done off the caller's thread: a value or the exception that ended it, and
// the helper that runs such work on a thread of its own and hands the outcome to a queue.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {

template <typename Value>
class AsyncResult final {
public:
    explicit AsyncResult(Value value) : outcome_(std::move(value)) {}
    explicit AsyncResult(std::exception_ptr error) : outcome_(std::move(error)) {}

    bool hasValue() const { return std::holds_alternative<Value>(outcome_); }
    // The value, or the exception rethrown.
    const Value& get() const {
        if (auto* error = std::get_if<std::exception_ptr>(&outcome_)) std::rethrow_exception(*error);
        return std::get<Value>(outcome_);
    }

private:
    std::variant<Value, std::exception_ptr> outcome_;
};

// Runs work on a new detached thread (the blocking calls it makes hold no queue) and delivers
// its value or exception to completion on queue.
template <typename Value, typename Work>
void runDetached(Work work, std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                 std::function<void(AsyncResult<Value>)> completion) {
    std::thread([work = std::move(work), queue = std::move(queue), completion = std::move(completion)]() mutable {
        auto deliver = [&](AsyncResult<Value> result) {
            queue->async([completion = std::move(completion), result = std::move(result)] { completion(result); });
        };
        // The exception is handed over after its handler ended, so the last reference to it is
        // the one the queue drops: it is destroyed on the thread that read it.
        std::exception_ptr error;
        try {
            deliver(AsyncResult<Value>(work()));
            return;
        } catch (...) {
            error = std::current_exception();
        }
        deliver(AsyncResult<Value>(std::move(error)));
    }).detach();
}

}  // namespace OmbryLibrary
