/*
 * Exercises cancellation, sleeping, one-shot results and bounded channels through real coroutines.
 * Most tests start a coroutine on a ManualRunLoop, cancel it or move a VirtualClock, and let
 * settle() run the resulting work before they look at the outcome. The stress test at the end uses
 * a thread pool instead, with cancelling and time steps coming from two further threads.
 */
#include "platform/async/BoundedChannel.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/async/VirtualClock.h"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace OmbryAsync;
using namespace std::chrono_literals;

namespace {

Awaitable<int> sleepThenAnswer(Clock& clock, Duration span, int answer) {
    co_await clock.sleepFor(span);
    co_return answer;
}

}  // namespace

TEST(TaskTest, VirtualSleepWakesOnlyWhenItsDeadlineIsReached) {
    ManualRunLoop loop;
    VirtualClock clock;
    auto started = loop.start(sleepThenAnswer(clock, 100ms, 7));
    // Holds without a settle(): start() has already run the body up to its first suspension.
    EXPECT_EQ(clock.sleeperCount(), 1u);
    clock.advance(99ms);
    loop.settle();
    EXPECT_FALSE(started.isDone());
    // 99 ms + 1 ms lands exactly on the 100 ms deadline, which must count as reached.
    clock.advance(1ms);
    loop.settle();
    ASSERT_TRUE(started.isDone());
    EXPECT_EQ(started.take(), 7);
    // The count covers the whole process, so a task left running by an earlier test would show
    // here too.
    EXPECT_EQ(liveTaskCount(), 0u);
}

TEST(TaskTest, CancellingASleepingTaskEndsItWithCancellationError) {
    ManualRunLoop loop;
    VirtualClock clock;
    auto started = loop.start(sleepThenAnswer(clock, 1h, 1));
    started.task.cancel();
    loop.settle();
    ASSERT_TRUE(started.isDone());
    EXPECT_THROW(started.take(), CancellationError);
    // Time never reaches this deadline, so the cancelled sleep has to take its own entry out of
    // the clock.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(TaskTest, ACancelledTaskFailsItsNextSleepAtOnce) {
    ManualRunLoop loop;
    VirtualClock clock;
    // Kept in a named variable because the coroutine reaches its captures through the closure,
    // which must outlive it.
    auto body = [&clock]() -> Awaitable<bool> {
        bool sawCancel = false;
        try {
            co_await clock.sleepFor(1s);
        } catch (const CancellationError&) {
            sawCancel = true;
        }
        // A later sleep must not wait: the task stays cancelled.
        try {
            // The clock is never advanced, so a sleep that did wait here would leave the task
            // unfinished and fail the isDone() assertion.
            co_await clock.sleepFor(1s);
        } catch (const CancellationError&) {
            co_return sawCancel;
        }
        co_return false;
    };
    auto started = loop.start(body());
    started.task.cancel();
    loop.settle();
    ASSERT_TRUE(started.isDone());
    EXPECT_TRUE(started.take());
}

TEST(TaskTest, ForwardingWaitPassesCancellationOnAndWaitsForTheEnd) {
    ManualRunLoop loop;
    VirtualClock clock;
    auto inner = loop.start(sleepThenAnswer(clock, 1h, 1));
    // The task goes in as a parameter, which is moved into the coroutine frame; a capture would be
    // gone with the temporary lambda while the coroutine is still suspended.
    auto outer = loop.start([](Task task) -> Awaitable<void> {
        co_await task.finishedForwardingCancellation();
    }(inner.task));
    // Only the outer task is cancelled and time stands still, so the inner one can end only
    // through the forwarded cancellation.
    outer.task.cancel();
    loop.settle();
    EXPECT_TRUE(inner.task.isFinished());
    EXPECT_TRUE(outer.isDone());
    EXPECT_THROW(inner.take(), CancellationError);
}

TEST(TaskTest, OneShotKeepsTheFirstOutcome) {
    ManualRunLoop loop;
    auto shot = OneShot<int>::make();
    // The first call settles the result as 1; the later value and the later error are both refused
    // and leave it unchanged.
    EXPECT_TRUE(shot->resolve(1));
    EXPECT_FALSE(shot->resolve(2));
    EXPECT_FALSE(shot->fail(std::make_exception_ptr(CancellationError())));
    EXPECT_EQ(loop.run(shot->value()), 1);
}

TEST(TaskTest, OneShotWaitStoppedByCancellation) {
    ManualRunLoop loop;
    auto shot = OneShot<int>::make();
    // Nothing ever resolves this result, so cancellation is the only way out of the wait.
    auto started = loop.start(shot->value(Notification::OnCancel::stopWaiting));
    EXPECT_FALSE(started.isDone());
    started.task.cancel();
    loop.settle();
    EXPECT_THROW(started.take(), CancellationError);
}

TEST(TaskTest, BoottimeSleepNeverEndsEarlyAndIsCancellable) {
    ManualRunLoop loop;
    Clock& clock = continuousClock();
    // Read before the sleep is started, so the measured span contains the whole sleep.
    auto before = clock.now();
    // This clock follows real time, so the loop is driven with run_one(), which can block until
    // the timer is due.
    auto started = loop.start(clock.sleepFor(2ms));
    while (!started.isDone()) loop.context().run_one();
    EXPECT_GE(clock.now() - before, 2ms);
    auto long_ = loop.start(clock.sleepFor(1h));
    long_.task.cancel();
    while (!long_.isDone()) loop.context().run_one();
    EXPECT_THROW(long_.take(), CancellationError);
}

TEST(BoundedChannelTest, KeepsTheOldestAndDeliversBufferedItemsBeforeTheError) {
    ManualRunLoop loop;
    // With room for two items, 1 and 2 are kept and 3 is dropped rather than pushing out an older
    // one.
    auto channel = BoundedChannel<int>::make(2);
    int terminations = 0;
    channel->setTerminationHandler([&] { ++terminations; });
    using Offer = BoundedChannel<int>::Offer;
    EXPECT_EQ(channel->offer(1), Offer::enqueued);
    EXPECT_EQ(channel->offer(2), Offer::enqueued);
    EXPECT_EQ(channel->offer(3), Offer::dropped);
    channel->finish(std::make_exception_ptr(std::runtime_error("boom")));
    // A second finish changes nothing: the first one's error is still delivered and the handler
    // has run once.
    channel->finish();
    EXPECT_EQ(channel->offer(4), Offer::terminated);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(loop.run(channel->next()), std::optional<int>(1));
    EXPECT_EQ(loop.run(channel->next()), std::optional<int>(2));
    EXPECT_THROW(loop.run(channel->next()), std::runtime_error);
    // The error is delivered a single time; after it the channel reads as plainly ended.
    EXPECT_EQ(loop.run(channel->next()), std::nullopt);
}

TEST(BoundedChannelTest, AReaderCancelledWhileWaitingEndsTheChannel) {
    ManualRunLoop loop;
    auto channel = BoundedChannel<int>::make(4);
    int terminations = 0;
    channel->setTerminationHandler([&] { ++terminations; });
    auto reader = loop.start(channel->next());
    EXPECT_FALSE(reader.isDone());
    reader.task.cancel();
    loop.settle();
    ASSERT_TRUE(reader.isDone());
    // A cancelled read gives an empty result instead of throwing, unlike a cancelled sleep.
    EXPECT_EQ(reader.take(), std::nullopt);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(channel->offer(1), BoundedChannel<int>::Offer::terminated);
}

TEST(AsyncStressTest, ManyTasksOnAThreadPoolCancelAndFinishCleanly) {
    asio::thread_pool pool(4);
    VirtualClock clock;
    constexpr int count = 200;
    std::vector<Task> tasks;
    std::vector<std::shared_ptr<OneShot<int>>> results;
    // Each task offers one item, so this capacity has room for them all.
    auto channel = BoundedChannel<int>::make(count);
    for (int i = 0; i < count; ++i) {
        auto shot = OneShot<int>::make();
        results.push_back(shot);
        tasks.push_back(Task::spawn(pool.get_executor(), [](Clock& clock, std::shared_ptr<OneShot<int>> shot,
                                                            std::shared_ptr<BoundedChannel<int>> channel,
                                                            int i) -> Awaitable<void> {
            channel->offer(i);
            try {
                // Deadlines are 1, 2 or 3 seconds, while the advancer covers 50 × 100 ms = 5
                // seconds, so wake-ups race with the cancellations.
                co_await clock.sleepFor(std::chrono::seconds(1 + i % 3));
                shot->resolve(i);
            } catch (const CancellationError&) {
                shot->fail(std::current_exception());
            }
        }(clock, shot, channel, i)));
    }
    std::thread canceller([&] {
        for (int i = 0; i < count; i += 2) tasks[i].cancel();
    });
    std::thread advancer([&] {
        for (int step = 0; step < 50; ++step) clock.advance(100ms);
    });
    canceller.join();
    advancer.join();
    clock.advance(1h);
    // Sleepers registered after the last advance still need waking: keep time moving until
    // every task has ended.
    while (std::any_of(tasks.begin(), tasks.end(), [](const Task& t) { return !t.isFinished(); })) {
        clock.advance(1h);
        std::this_thread::yield();
    }
    // Lets the pool threads finish what they are still running before the results are read and the
    // live tasks counted.
    pool.join();
    int finishedNormally = 0;
    for (auto& shot : results) {
        ASSERT_TRUE(shot->isSettled());
        try {
            shot->take();
            ++finishedNormally;
        } catch (const CancellationError&) {
        }
    }
    // The 100 odd-numbered tasks are never cancelled and must succeed. An even-numbered one may
    // succeed too if it woke before its cancellation, so this is a lower bound.
    EXPECT_GE(finishedNormally, count / 2);
    EXPECT_EQ(liveTaskCount(), 0u);
}
