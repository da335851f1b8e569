/*
 * Checks the race between an operation and its timeout on a virtual clock. A test starts the
 * deadline call, moves the clock to just before, onto or past the deadline, lets the loop settle
 * and then reads the value or the failure code. The operation used in most of the tests sleeps,
 * counts its calls and notes whether it reached its end, which shows whether it was started,
 * cancelled or left running. Two codes are kept apart: "cancelled" for a caller stopped while
 * waiting, and "task-cancellation" for the plain cancellation error of the task library.
 */
#include "ai-core/runtime/AIDeadline.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

// An operation that sleeps on the clock and then answers; it notes whether it ran to the end.
struct SleepyOperation {
    OmbryAsync::VirtualClock& clock;
    OmbryAsync::Duration delay;
    bool ignoresCancellation = false;
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);

    AIDeadline::Operation<int> operation() const {
        // Copies the whole struct into the lambda. The counter and the flag are shared pointers,
        // so the test still sees what the copy does.
        return [*this]() -> Awaitable<int> {
            return body(clock, delay, ignoresCancellation, calls, finished);
        };
    }

    static Awaitable<int> body(OmbryAsync::VirtualClock& clock, OmbryAsync::Duration delay,
                               bool ignoresCancellation, std::shared_ptr<int> calls,
                               std::shared_ptr<bool> finished) {
        // Counted before the first wait, so a count of zero proves that the operation was not
        // started.
        ++*calls;
        if (ignoresCancellation) {
            // Waits on a separate task, which nobody cancels.
            auto sleeper = OmbryAsync::Task::spawn(clock.sleepFor(delay));
            // Waiting for the end of a separate task keeps the sleep going when this coroutine is
            // cancelled, so the operation can still finish late.
            auto ending = sleeper.finished();
            co_await std::move(ending);
        } else {
            auto sleeping = clock.sleepFor(delay);
            co_await std::move(sleeping);
        }
        *finished = true;
        co_return 7;
    }
};

class AIDeadlineTest : public AsyncTest {
  protected:
    OmbryAsync::VirtualClock clock;
};

}  // namespace

TEST_F(AIDeadlineTest, NonPositiveTimeoutsFailAtOnceWithoutCallingTheOperation) {
    // Zero and a negative duration are treated alike: both count as already expired.
    for (auto timeout : {OmbryAsync::Duration::zero(), OmbryAsync::Duration(-5s)}) {
        SleepyOperation op{clock, 1s};
        EXPECT_EQ(
            failureCode([&] { loop.run(AIDeadline::run<int>(timeout, op.operation(), clock)); }),
            "timeout");
        EXPECT_EQ(*op.calls, 0);
    }
}

TEST_F(AIDeadlineTest, OperationFirstGivesItsValueAndStopsTheTimer) {
    SleepyOperation op{clock, 1s};
    auto run = loop.start(AIDeadline::run<int>(2s, op.operation(), clock));
    // One sleeper is the operation, the other the timer, so both are running at once.
    EXPECT_EQ(clock.sleeperCount(), 2u);
    clock.advance(1s);
    loop.settle();
    ASSERT_TRUE(run.isDone());
    EXPECT_EQ(run.take(), 7);
    // Once the value is there the timer must be gone as well, or it would linger on the clock for
    // another second.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(AIDeadlineTest, TimerFirstFailsAtItsDeadlineNeverBefore) {
    SleepyOperation op{clock, 10s};
    auto run = loop.start(AIDeadline::run<int>(2s, op.operation(), clock));
    // One nanosecond short of the deadline the call must still be waiting; the next step lands
    // exactly on it.
    clock.advance(2s - 1ns);
    loop.settle();
    EXPECT_FALSE(run.isDone());
    clock.advance(1ns);
    loop.settle();
    EXPECT_EQ(failureCode([&] { run.take(); }), "timeout");
    // The operation was cancelled in its sleep and did not reach its last lines.
    EXPECT_FALSE(*op.finished);
}

TEST_F(AIDeadlineTest, ALateValueOfAnOperationThatIgnoresCancellationIsDropped) {
    SleepyOperation op{clock, 3s, true};
    auto run = loop.start(AIDeadline::run<int>(2s, op.operation(), clock));
    clock.advance(2s);
    loop.settle();
    EXPECT_EQ(failureCode([&] { run.take(); }), "timeout");
    // Now at 3 s, the operation ends and returns 7, a second after the deadline. The outcome was
    // settled at 2 s, so reading it again still gives the timeout.
    clock.advance(1s);
    loop.settle();
    EXPECT_TRUE(*op.finished);
    EXPECT_EQ(failureCode([&] { run.take(); }), "timeout");
}

TEST_F(AIDeadlineTest, CancellingTheCallerWhileWaitingFailsAtOnceWithCancelled) {
    // The operation does not react to cancellation, so the call has to fail without waiting for
    // it. The deadline of two hours is far off and cannot be the cause.
    SleepyOperation op{clock, 1h, true};
    auto run = loop.start(AIDeadline::run<int>(2h, op.operation(), clock));
    run.task.cancel();
    loop.settle();
    EXPECT_EQ(failureCode([&] { run.take(); }), "cancelled");
    clock.advance(1h);  // let the stubborn operation end
}

TEST_F(AIDeadlineTest, ACallerCancelledBeforeTheCallGetsTheTaskCancellationError) {
    SleepyOperation op{clock, 1s};
    auto body = [](OmbryAsync::VirtualClock& clock,
                   AIDeadline::Operation<int> operation) -> Awaitable<int> {
        auto waiting = clock.sleepFor(1h);
        // Swallows the cancellation that wakes the sleep, so that the deadline call below starts
        // inside a task that is already cancelled.
        try {
            co_await std::move(waiting);
        } catch (const OmbryAsync::CancellationError&) {
        }
        auto running = AIDeadline::run<int>(1s, operation, clock);
        co_return co_await std::move(running);
    };
    auto run = loop.start(body(clock, op.operation()));
    run.task.cancel();
    loop.settle();
    EXPECT_EQ(failureCode([&] { run.take(); }), "task-cancellation");
    // The cancelled state is noticed before the operation is started.
    EXPECT_EQ(*op.calls, 0);
}

TEST_F(AIDeadlineTest, AnOperationErrorPassesUnchanged) {
    AIDeadline::Operation<int> failing = []() -> Awaitable<int> {
        throw AIError::provider(AIProviderErrorCategory::overloaded);
        // Not reached; it only makes the lambda a coroutine, so the error travels through the
        // awaitable.
        co_return 0;
    };
    EXPECT_EQ(failureCode([&] { loop.run(AIDeadline::run<int>(1s, failing, clock)); }),
              "provider.overloaded");
    AIDeadline::Operation<int> cancelling = []() -> Awaitable<int> {
        // A cancellation error thrown by the operation itself is passed on as it is and not turned
        // into the deadline's own "cancelled".
        throw OmbryAsync::CancellationError();
        co_return 0;
    };
    EXPECT_EQ(failureCode([&] { loop.run(AIDeadline::run<int>(1s, cancelling, clock)); }),
              "task-cancellation");
    // The form without a value has to work too; the test passes if nothing is thrown.
    AIDeadline::Operation<void> nothing = []() -> Awaitable<void> { co_return; };
    loop.run(AIDeadline::run<void>(1s, nothing, clock));
}
