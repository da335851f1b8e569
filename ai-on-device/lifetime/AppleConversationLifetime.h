// Serialises the work on each conversation: at most one operation in flight per conversation,
// each in a task of its own so that a close can cancel it and wait for it, and no new work while
// the conversation is being closed. Shared by every copy of a model.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "platform/async/Async.h"
#include "platform/async/OneShot.h"
#include "platform/async/Task.h"

namespace VarekAIFoundationModels {

class AppleConversationLifetime final {
  public:
    template <typename T>
    using Operation = std::function<OmbryAsync::Awaitable<T>()>;

    // Runs the operation as the conversation's one operation in flight and gives its value or
    // rethrows its error unchanged. Fails with OmbryAsync::CancellationError when the caller is
    // already cancelled, and with AIError busy at once when the conversation already runs an
    // operation or is being closed. Cancelling the caller cancels the operation's task, but the
    // caller still waits until that task has ended.
    template <typename T>
    OmbryAsync::Awaitable<T> run(std::string conversation, Operation<T> operation);

    // Calls onClose, cancels the conversation's operations in flight, waits for each to end,
    // calls onClose again and lets the conversation take work again. Never fails and ignores the
    // caller's cancellation. An operation that ignores cancellation keeps the close waiting
    // until it ends on its own. onClose runs under the lifetime's lock: it may take the session
    // cache's lock (lifetime first, then cache) and must not suspend.
    OmbryAsync::Awaitable<void> close(std::string conversation, std::function<void()> onClose);

    // Operations registered and not yet cleared, for tests.
    std::size_t activeCount() const;

  private:
    struct Work {
        std::string conversation;
        OmbryAsync::Task task;
    };

    // Registers the operation's task under a new id; throws AIError busy when refused.
    std::uint64_t registerWork(const std::string& conversation,
                               const std::function<OmbryAsync::Task()>& start);
    void clear(std::uint64_t id);

    template <typename T>
    static OmbryAsync::Awaitable<void> body(Operation<T> operation,
                                            std::shared_ptr<OmbryAsync::OneShot<T>> outcome);

    mutable std::mutex mutex_;
    std::uint64_t nextID_ = 0;              // guarded by mutex_
    std::map<std::uint64_t, Work> active_;  // guarded by mutex_; in registration order
    std::map<std::string, int> closing_;    // guarded by mutex_; closes in progress
};

template <typename T>
OmbryAsync::Awaitable<void> AppleConversationLifetime::body(
    Operation<T> operation, std::shared_ptr<OmbryAsync::OneShot<T>> outcome) {
    try {
        co_await OmbryAsync::checkCancellation();
        auto running = operation();
        outcome->resolve(co_await std::move(running));
    } catch (...) {
        outcome->fail(std::current_exception());
    }
}

template <typename T>
OmbryAsync::Awaitable<T> AppleConversationLifetime::run(std::string conversation,
                                                        Operation<T> operation) {
    co_await OmbryAsync::checkCancellation();
    auto outcome = OmbryAsync::OneShot<T>::make();
    OmbryAsync::Task task;
    const auto id = registerWork(conversation, [&] {
        task = OmbryAsync::Task::spawn(body<T>(std::move(operation), outcome));
        return task;
    });
    auto ending = task.finishedForwardingCancellation();
    co_await std::move(ending);
    clear(id);
    co_return outcome->take();
}

}  // namespace VarekAIFoundationModels
