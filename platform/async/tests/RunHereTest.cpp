#include "platform/async/RunHere.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

using namespace OmbryAsync;

namespace {

// A result with no default value, that can only be moved.
struct Answer {
    explicit Answer(std::string text) : text(std::move(text)) {}
    Answer(Answer&&) = default;
    Answer& operator=(Answer&&) = default;
    std::string text;
};

// Suspends once on the coroutine's executor, so the result comes back through it.
Awaitable<void> yieldOnce() {
    auto executor = co_await asio::this_coro::executor;
    co_await asio::post(executor, asio::use_awaitable);
}

Awaitable<Answer> answerAfterYield(std::thread::id* ranOn) {
    co_await yieldOnce();
    *ranOn = std::this_thread::get_id();
    co_return Answer("forty-two");
}

Awaitable<int> failAfterYield() {
    co_await yieldOnce();
    throw std::runtime_error("no key");
}

Awaitable<void> countAfterYield(int* count) {
    co_await yieldOnce();
    ++*count;
}

// Completes without ever suspending.
Awaitable<int> answerAtOnce() { co_return 7; }

std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace

// The coroutine runs on the calling thread, its result reaches the caller, a result that has no
// default value included, and its exception is thrown to the caller.
TEST(RunHereTest, AnswersTheResultOrThrowsTheFailureOnTheCallingThread) {
    std::thread::id ranOn;
    EXPECT_EQ(runHere(answerAfterYield(&ranOn)).text, "forty-two");
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    EXPECT_THROW(
        {
            try {
                runHere(failAfterYield());
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "no key");
                throw;
            }
        },
        std::runtime_error);

    int count = 0;
    runHere(countAfterYield(&count));
    runHere(countAfterYield(&count));
    EXPECT_EQ(count, 2);
}

// Blocking on a coroutine starts no thread that lives on afterwards, whether the coroutine
// suspends or completes at once.
TEST(RunHereTest, StartsNoThread) {
    const std::size_t before = threadCount();
    EXPECT_EQ(runHere(answerAtOnce()), 7);
    std::thread::id ranOn;
    for (int i = 0; i < 3; ++i) runHere(answerAfterYield(&ranOn));
    EXPECT_THROW(runHere(failAfterYield()), std::runtime_error);
    EXPECT_EQ(threadCount(), before);
}
