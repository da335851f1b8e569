#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include <stdexcept>

namespace OmbryAsync {

// The structured-concurrency model of the tree: asynchronous functions are Asio coroutines
// (asio::awaitable), tasks are coroutines spawned on a strand of the default executor, and task
// cancellation travels through Asio's cancellation slots. Task priorities and task-local values
// have no counterpart here and are dropped.
using Executor = asio::any_io_executor;
template <typename T>
using Awaitable = asio::awaitable<T>;

// The error with which an operation reports that its task was cancelled.
class CancellationError final : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("the task was cancelled") {}
};

// The executor on which new tasks run. By default a small process-wide thread pool; tests put a
// single-threaded io_context in its place so that everything runs where they drive it.
Executor defaultExecutor();
void setDefaultExecutor(Executor executor);
void resetDefaultExecutor();

// Whether the calling task has been cancelled.
Awaitable<bool> isCancelled();

// Fails with CancellationError when the calling task has been cancelled.
Awaitable<void> checkCancellation();

}  // namespace OmbryAsync
