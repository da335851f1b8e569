/*
 * Checks the queue's promises from outside: submission order, one named thread, no overlap, sync
 * results and exceptions, delays, and release from its own thread. Plain vectors are shared
 * without a lock because only queue work writes them, and the test reads them after a sync or a
 * promise has shown that the work is done.
 */
#include "platform/dispatch/SerialQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using OmbryDispatch::SerialQueue;

TEST(SerialQueue, RunsWorkInSubmissionOrderOnItsNamedThread) {
    auto queue = SerialQueue::create("ombry.test.serial-queue");
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 1000; ++i) {
        // The index is captured by value, as the loop moves on before the item runs; the vectors
        // are captured by reference and outlive the sync below.
        queue->async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    std::string name = queue->sync([] {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(name, "ombry.test.seri");  // the label cut to the system's 15 bytes
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(order[i], i);
    for (auto id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(queue->label(), "ombry.test.serial-queue");
}

TEST(SerialQueue, SyncReturnsResultsRethrowsAndRunsInPlaceOnTheQueue) {
    auto queue = SerialQueue::create("ombry.test");
    EXPECT_EQ(queue->sync([] { return 41 + 1; }), 42);
    // The exception is thrown on the queue's thread and must reach the caller without ending that
    // thread, which the later calls still need.
    EXPECT_THROW(queue->sync([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_FALSE(queue->isCurrent());
    bool nestedRan = queue->sync([&] {
        EXPECT_TRUE(queue->isCurrent());
        return queue->sync([] { return true; });  // would wait forever if it were posted
    });
    EXPECT_TRUE(nestedRan);
}

TEST(SerialQueue, WorkNeverOverlaps) {
    auto queue = SerialQueue::create("ombry.test");
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                queue->async([&] {
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another item was inside at that moment.
                    if (inside.fetch_add(1) != 0) overlapped = true;
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto& thread : submitters) thread.join();
    // Posted after all 4 × 500 items, so its return means that all 2000 have run.
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, AfterRunsNoEarlierThanTheDelayAndInDeadlineOrder) {
    auto queue = SerialQueue::create("ombry.test");
    std::promise<void> done;
    std::vector<int> order;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration elapsed{};
    // The longer delay is submitted first, so the order 1 then 2 can come only from the deadlines.
    // Since start is taken before the timer is set, elapsed cannot fall below 60 ms.
    queue->after(60ms, [&] {
        order.push_back(2);
        elapsed = std::chrono::steady_clock::now() - start;
        done.set_value();
    });
    queue->after(20ms, [&] { order.push_back(1); });
    queue->async([&] { order.push_back(0); });
    done.get_future().wait();
    EXPECT_GE(elapsed, 60ms);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(SerialQueue, ReleasedOnItsOwnThreadFinishesPendingWork) {
    auto queue = SerialQueue::create("ombry.test");
    std::promise<void> laterRan;
    queue->async([q = queue, &laterRan]() mutable {
        // Posted while q still holds the queue, so it stands ahead of the work guard's release and
        // must run even if the next line destroys the queue.
        q->async([&laterRan] { laterRan.set_value(); });
        q.reset();  // may be the last holder
    });
    queue.reset();
    EXPECT_EQ(laterRan.get_future().wait_for(5s), std::future_status::ready);
}
