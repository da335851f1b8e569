#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <type_traits>
#include <utility>

namespace VarekSecurity {

// The shared background pool on which asynchronous keychain operations make their blocking
// calls, so that an awaiting caller's executor never waits on the keyring.
asio::thread_pool& backgroundPool();

// Runs the blocking work on the pool and resumes the caller on its own executor with the
// result (or the work's exception).
template <typename Work>
asio::awaitable<std::invoke_result_t<Work&>> runInBackground(Work work) {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        co_await asio::co_spawn(
            backgroundPool(),
            [work = std::move(work)]() mutable -> asio::awaitable<void> { work(); co_return; },
            asio::use_awaitable);
    } else {
        // Carried in an optional: the hand-over needs a default value, which a result may lack.
        auto result = co_await asio::co_spawn(
            backgroundPool(),
            [work = std::move(work)]() mutable -> asio::awaitable<std::optional<Result>> {
                co_return std::optional<Result>(work());
            },
            asio::use_awaitable);
        co_return std::move(*result);
    }
}

}  // namespace VarekSecurity
