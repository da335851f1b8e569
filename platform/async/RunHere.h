// Runs a coroutine to its end on the calling thread, for a caller that must block on it.
#pragma once

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/Async.h"

namespace OmbryAsync {

namespace RunHereDetail {

// Carried in an optional: the completion needs a default value, which a result may lack.
template <typename T>
Awaitable<std::optional<T>> carried(Awaitable<T> operation) {
    co_return std::optional<T>(co_await std::move(operation));
}

}  // namespace RunHereDetail

// Answers the coroutine's result, or throws its exception. Everything, the completion included,
// runs on a private io_context on this thread: no thread is started (asio's use_future would
// hand the completion to asio's system pool, whose threads, two per core, then live on idle).
template <typename T>
T runHere(Awaitable<T> operation) {
    asio::io_context context(1);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        asio::co_spawn(context, std::move(operation),
                       [&](std::exception_ptr error) { failure = error; });
        context.run();
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        asio::co_spawn(context, RunHereDetail::carried(std::move(operation)),
                       [&](std::exception_ptr error, std::optional<T> value) {
                           failure = error;
                           result = std::move(value);
                       });
        context.run();
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }
}

}  // namespace OmbryAsync
