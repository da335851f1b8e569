/*
 * Picks the executor for new tasks and lets a coroutine ask about its own cancellation; an
 * override kept under a lock wins over the shared pool.
 */
#include "platform/async/Async.h"

#include <asio/thread_pool.hpp>

#include "common/Locked.h"

#include <optional>

namespace OmbryAsync {

namespace {

OmbryCommon::Locked<std::optional<Executor>>& overrideBox() {
    static OmbryCommon::Locked<std::optional<Executor>> box;
    return box;
}

asio::thread_pool& processPool() {
    // Built on the first call, so its four threads do not start while an override is always in
    // place.
    static asio::thread_pool pool(4);
    return pool;
}

}  // namespace

Executor defaultExecutor() {
    // Returns a copy, so the lock is already released when the executor is used.
    auto chosen = overrideBox().withLock([](auto& value) { return value; });
    if (chosen) return *chosen;
    return processPool().get_executor();
}

void setDefaultExecutor(Executor executor) {
    overrideBox().withLock([&](auto& value) { value = std::move(executor); });
}

void resetDefaultExecutor() {
    overrideBox().withLock([](auto& value) { value.reset(); });
}

Awaitable<bool> isCancelled() {
    auto state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

Awaitable<void> checkCancellation() {
    bool cancelled = co_await isCancelled();
    if (cancelled) throw CancellationError();
    co_return;
}

}  // namespace OmbryAsync
