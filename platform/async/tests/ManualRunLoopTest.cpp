#include "platform/async/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>

#include <atomic>
#include <chrono>
#include <thread>

using namespace OmbryAsync;
using namespace std::chrono_literals;

// A thread that has handed a result back still holds the loop's executor as outstanding work for
// a moment; the loop must not go away under it.
TEST(ManualRunLoopTest, EndsOnlyAfterAnotherThreadLetGoOfItsExecutor) {
    std::atomic<bool> letGo{false};
    std::thread holder;
    {
        ManualRunLoop loop;
        auto work = asio::make_work_guard(loop.context());
        holder = std::thread([work = std::move(work), &letGo]() mutable {
            std::this_thread::sleep_for(50ms);
            letGo = true;
            work.reset();
        });
    }
    EXPECT_TRUE(letGo);
    holder.join();
}
