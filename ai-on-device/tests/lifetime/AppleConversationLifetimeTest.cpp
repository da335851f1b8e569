/*
 * Checks that AppleConversationLifetime runs at most one operation per conversation, and that
 * closing a conversation cancels its operation, waits for it and refuses new work meanwhile.
 * Operations are coroutines parked on a OneShot, so a test decides when they end: it starts them
 * on the manual loop, cancels or closes, resolves the hold, settles the loop and then takes the
 * result. The last test swaps the manual loop for a thread pool and runs and closes from four
 * threads.
 */
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ai-on-device/lifetime/AppleConversationLifetime.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "platform/async/ManualRunLoop.h"

using namespace VarekAIFoundationModels;
using OmbryAsync::Awaitable;
using OmbryAsync::ManualRunLoop;
using OmbryAsync::OneShot;
using OnCancel = OmbryAsync::Notification::OnCancel;

namespace {

using Hold = std::shared_ptr<OneShot<int>>;

// An operation that answers once the hold is settled; with ignoreCancel it keeps waiting when
// cancelled, and reports whether it saw the cancellation.
AppleConversationLifetime::Operation<int> heldOperation(
    Hold hold, bool ignoreCancel, std::shared_ptr<std::atomic<bool>> sawCancel) {
    // The captures live in the closure and not in the coroutine's frame, so the operation object
    // has to stay alive until the awaitable it returned has finished.
    return [hold, ignoreCancel, sawCancel]() -> Awaitable<int> {
        auto answering = hold->value(ignoreCancel ? OnCancel::keepWaiting : OnCancel::stopWaiting,
                                     [sawCancel] { sawCancel->store(true); });
        co_return co_await std::move(answering);
    };
}

// Never suspends, so an admitted run is already done when start returns, with no need to settle
// the loop.
AppleConversationLifetime::Operation<int> answer(int value) {
    return [value]() -> Awaitable<int> { co_return value; };
}

// Takes its arguments by value, so the coroutine frame owns them while the close is suspended. It
// returns a monostate because blockingRun passes the awaited value to set_value, which would not
// compile for void.
Awaitable<std::monostate> closeCounting(std::shared_ptr<AppleConversationLifetime> lifetime,
                                        std::string conversation, std::shared_ptr<int> calls) {
    auto closing = lifetime->close(std::move(conversation), [calls] { ++*calls; });
    co_await std::move(closing);
    co_return std::monostate{};
}

struct LifetimeTest : ::testing::Test {
    ManualRunLoop loop;
    std::shared_ptr<AppleConversationLifetime> lifetime =
        std::make_shared<AppleConversationLifetime>();
    // Shared with the operations' cancel callbacks, which may run while the test reads it.
    std::shared_ptr<std::atomic<bool>> sawCancel = std::make_shared<std::atomic<bool>>(false);

    ManualRunLoop::Started<int> start(std::string conversation,
                                      AppleConversationLifetime::Operation<int> operation) {
        return loop.start(lifetime->run<int>(std::move(conversation), std::move(operation)));
    }
    // Consumes the result, so a started run can be given either to this or to take, not to both.
    std::string outcome(ManualRunLoop::Started<int>& started) {
        return Testing::failureCode([&] { started.take(); });
    }
};

}  // namespace

TEST_F(LifetimeTest, ASecondOperationOnABusyConversationIsRefusedAtOnceOthersRunSideBySide) {
    auto hold = OneShot<int>::make();
    auto first = start("a", heldOperation(hold, false, sawCancel));
    auto second = start("a", answer(2));
    // Done before the loop is settled: the refusal is immediate and the second operation is not
    // queued behind the first.
    ASSERT_TRUE(second.isDone());
    EXPECT_EQ(outcome(second), "busy");
    auto other = start("b", answer(3));
    ASSERT_TRUE(other.isDone());
    EXPECT_EQ(other.take(), 3);
    EXPECT_FALSE(first.isDone());
    hold->resolve(1);
    loop.settle();
    EXPECT_EQ(first.take(), 1);
    // The finished operation must be deregistered, or the next run on the same conversation would
    // be refused as busy.
    EXPECT_EQ(lifetime->activeCount(), 0u);
    auto again = start("a", answer(4));
    EXPECT_EQ(again.take(), 4);
}

TEST_F(LifetimeTest, ClosingCancelsTheOperationWaitsForItAndRefusesWorkUntilItReturns) {
    auto hold = OneShot<int>::make();
    auto running = start("a", heldOperation(hold, true, sawCancel));
    auto calls = std::make_shared<int>(0);
    auto close = loop.start(closeCounting(lifetime, "a", calls));
    // Read without settling the loop: the close requests cancellation before it first suspends,
    // and by then its action has run once.
    EXPECT_TRUE(sawCancel->load());
    EXPECT_EQ(*calls, 1);
    // The operation ignores the cancellation: the close keeps waiting for it.
    EXPECT_FALSE(close.isDone());
    // The conversation refuses work while the close is waiting, so nothing new can start between
    // the cancellation and the second action.
    auto during = start("a", answer(2));
    EXPECT_EQ(outcome(during), "busy");
    hold->resolve(7);
    loop.settle();
    ASSERT_TRUE(close.isDone());
    // The action runs again once the operation has ended, which clears whatever the operation left
    // behind after the first run.
    EXPECT_EQ(*calls, 2);
    // The operation ignored the cancellation and finished, so its caller gets the real result and
    // no cancellation error.
    EXPECT_EQ(running.take(), 7);
    auto after = start("a", answer(3));
    EXPECT_EQ(after.take(), 3);
}

TEST_F(LifetimeTest, ClosingAnIdleConversationReturnsAtOnceAndRunsItsActionTwice) {
    auto calls = std::make_shared<int>(0);
    auto close = loop.start(closeCounting(lifetime, "idle", calls));
    EXPECT_TRUE(close.isDone());
    // Twice even with nothing to wait for, so an action given to close must tolerate being
    // repeated.
    EXPECT_EQ(*calls, 2);
}

TEST_F(LifetimeTest, OverlappingClosesKeepTheConversationClosedUntilBothReturn) {
    auto firstHold = OneShot<int>::make();
    auto running = start("a", heldOperation(firstHold, true, sawCancel));
    auto calls = std::make_shared<int>(0);
    auto firstClose = loop.start(closeCounting(lifetime, "a", calls));
    auto secondClose = loop.start(closeCounting(lifetime, "a", calls));
    // The second close collected the same operation; both wait for it.
    EXPECT_FALSE(firstClose.isDone());
    EXPECT_FALSE(secondClose.isDone());
    firstHold->resolve(1);
    loop.settle();
    EXPECT_TRUE(firstClose.isDone());
    EXPECT_TRUE(secondClose.isDone());
    // Two closes with two calls each. The second close neither joins the first nor skips its own
    // action.
    EXPECT_EQ(*calls, 4);
    auto after = start("a", answer(5));
    EXPECT_EQ(after.take(), 5);
}

TEST_F(LifetimeTest, ACancelledCallerGetsItsOutcomeOnlyAfterTheOperationEnded) {
    auto hold = OneShot<int>::make();
    auto running = start("a", heldOperation(hold, true, sawCancel));
    running.task.cancel();
    loop.settle();
    EXPECT_TRUE(sawCancel->load());
    // Although its caller is cancelled, the run stays pending while the operation works. Reporting
    // early would let the caller believe the conversation was free.
    EXPECT_FALSE(running.isDone());
    hold->resolve(9);
    loop.settle();
    ASSERT_TRUE(running.isDone());
    EXPECT_EQ(running.take(), 9);
    EXPECT_EQ(lifetime->activeCount(), 0u);
}

TEST_F(LifetimeTest, AnOperationThatSeesTheCancellationFailsWithTheCancellationError) {
    auto hold = OneShot<int>::make();
    // This operation stops waiting when cancelled, so the run ends although the hold is never
    // resolved.
    auto running = start("a", heldOperation(hold, false, sawCancel));
    running.task.cancel();
    loop.settle();
    ASSERT_TRUE(running.isDone());
    EXPECT_THROW(running.take(), OmbryAsync::CancellationError);
}

TEST_F(LifetimeTest, AnAlreadyCancelledCallerRegistersNothing) {
    auto hold = OneShot<int>::make();
    // The caller is cancelled before it reaches the lifetime.
    auto caller = [this, hold]() -> Awaitable<int> {
        // The wait has to survive the cancellation. With stopWaiting the caller would end here and
        // never reach run.
        auto waiting = hold->value(OnCancel::keepWaiting);
        co_await std::move(waiting);
        auto running = lifetime->run<int>("a", answer(1));
        co_return co_await std::move(running);
    };
    auto started = loop.start(caller());
    // Cancel first, then resolve: the caller resumes already cancelled, and run must throw instead
    // of answering 1.
    started.task.cancel();
    hold->resolve(0);
    loop.settle();
    ASSERT_TRUE(started.isDone());
    EXPECT_THROW(started.take(), OmbryAsync::CancellationError);
    EXPECT_EQ(lifetime->activeCount(), 0u);
}

// Runs the coroutine as a task of the default executor and blocks the thread until it ends.
template <typename T>
T blockingRun(Awaitable<T> body) {
    // The coroutine holds its own reference, because get can return while set_value is still
    // finishing on a pool thread.
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    // Passes its state as parameters, which are copied into the coroutine frame. Captures would
    // dangle once blockingRun returns and the lambda is gone.
    auto wrapper = [](Awaitable<T> inner, std::shared_ptr<std::promise<T>> out) -> Awaitable<void> {
        try {
            out->set_value(co_await std::move(inner));
        } catch (...) {
            out->set_exception(std::current_exception());
        }
    };
    OmbryAsync::Task::spawn(wrapper(std::move(body), promise));
    // Rethrows what the coroutine threw. The callers are plain threads outside the pool, so
    // blocking them does not take away the threads that run the coroutines.
    return future.get();
}

// Runs and closes from several threads at once; run under ThreadSanitizer.
TEST(AppleConversationLifetimeConcurrencyTest, ConcurrentRunsAndClosesLeaveNothingBehind) {
    asio::thread_pool pool(4);
    OmbryAsync::setDefaultExecutor(pool.get_executor());
    auto lifetime = std::make_shared<AppleConversationLifetime>();
    std::atomic<int> answered{0}, refused{0}, closed{0};
    constexpr int rounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // Four threads share three conversations, so runs and closes collide.
                const std::string conversation = "c" + std::to_string(i % 3);
                // Every fifth round closes, shifted by thread: 40 of 200 rounds each, hence 160
                // closes and 640 runs in total.
                if ((i + t) % 5 == 0) {
                    auto calls = std::make_shared<int>(0);
                    blockingRun(closeCounting(lifetime, conversation, calls));
                    // A close whose action did not run exactly twice is left out, which makes the
                    // sum below fall short of 800.
                    if (*calls == 2) ++closed;
                    continue;
                }
                try {
                    blockingRun(lifetime->run<int>(conversation, answer(i)));
                    ++answered;
                } catch (const VarekAICore::AIError&) {
                    // Being refused is a normal outcome here. Another exception type would escape
                    // the thread function and terminate the process.
                    ++refused;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(answered + refused + closed, 4 * rounds);
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(lifetime->activeCount(), 0u);
    // Reset before the pool goes away, so that later tests do not spawn tasks on a destroyed
    // executor.
    OmbryAsync::resetDefaultExecutor();
    pool.join();
}
