#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/crypto/ThreadState.h"

namespace VarekSecurity {

// The shared background pool on which asynchronous keychain operations make their blocking
// calls, so that an awaiting caller's executor never waits on the keyring.
asio::thread_pool& backgroundPool();

namespace BackgroundWorkDetail {

// Ends a piece of work on the pool: the pool's threads live until the process ends, so they hand
// back the crypto library's per-thread state after each piece.
using CryptoThreadStateRelease = OmbryCrypto::ThreadStateRelease;

// The work's own coroutine, started on the pool. (A plain function rather than a capturing
// coroutine lambda: the work lives in this frame as a parameter.)
template <typename Work, typename Result = std::invoke_result_t<Work&>>
asio::awaitable<std::optional<Result>> perform(Work work) {
    std::optional<Result> result;
    {
        const CryptoThreadStateRelease release;
        result.emplace(work());
    }
    co_return result;
}

template <typename Work>
asio::awaitable<void> performVoid(Work work) {
    {
        const CryptoThreadStateRelease release;
        work();
    }
    co_return;
}

}  // namespace BackgroundWorkDetail

// Runs the blocking work on the pool and resumes the caller on its own executor with the
// result (or the work's exception).
template <typename Work>
asio::awaitable<std::invoke_result_t<Work&>> runInBackground(Work work) {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        co_await asio::co_spawn(backgroundPool(), BackgroundWorkDetail::performVoid(std::move(work)),
                                asio::use_awaitable);
    } else {
        // Carried in an optional: the hand-over needs a default value, which a result may lack.
        auto result = co_await asio::co_spawn(
            backgroundPool(), BackgroundWorkDetail::perform(std::move(work)), asio::use_awaitable);
        co_return std::move(*result);
    }
}

}  // namespace VarekSecurity
