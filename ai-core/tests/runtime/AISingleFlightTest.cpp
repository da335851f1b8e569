/*
 * Checks how one slot is shared when a second run arrives while the first still holds it: either
 * the newcomer is refused, or the holder is cancelled and given a handover time to leave. The
 * tests start operations on the manual loop, move the virtual clock by hand and settle the loop,
 * so that continuations which became due have run before a result is taken. Failures are compared
 * as code strings.
 */
#include "ai-core/runtime/AISingleFlight.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

// Sleeps for the delay and answers; with stubborn, finishes its sleep even when cancelled.
AISingleFlight::Operation<int> sleeper(OmbryAsync::VirtualClock& clock, OmbryAsync::Duration delay,
                                       int answer, bool stubborn = false) {
    return [&clock, delay, answer, stubborn]() -> Awaitable<int> {
        // Clock, delay and answer are passed on as parameters because a coroutine keeps its
        // parameters in its own frame; captures would stay in the lambda object and dangle if that
        // object went away during the sleep.
        return [](OmbryAsync::VirtualClock& clock, OmbryAsync::Duration delay, int answer,
                  bool stubborn) -> Awaitable<int> {
            if (stubborn) {
                // The sleep gets a task of its own, so cancelling the awaiting operation does not
                // reach it.
                auto side = OmbryAsync::Task::spawn(clock.sleepFor(delay));
                auto ending = side.finished();
                co_await std::move(ending);
            } else {
                auto sleeping = clock.sleepFor(delay);
                co_await std::move(sleeping);
            }
            co_return answer;
        }(clock, delay, answer, stubborn);
    };
}

class AISingleFlightTest : public AsyncTest {
  protected:
    // Moves only when a test advances it, so a one-hour operation costs no real time.
    OmbryAsync::VirtualClock clock;
};

}  // namespace

TEST_F(AISingleFlightTest, RejectWhileBusyAndUnknownPoliciesRefuseANewcomer) {
    for (auto policy :
         {AISingleFlight::Policy::rejectWhileBusy, AISingleFlight::Policy("something-else")}) {
        AISingleFlight flight(policy, 2s, clock);
        auto first = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 1)));
        // True without a settle: starting the run is enough to take the slot.
        EXPECT_TRUE(flight.isBusy());
        auto second = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 2)));
        // The refusal is ready before the clock moves, so the newcomer does not queue behind the
        // 1s operation.
        EXPECT_EQ(failureCode([&] { second.take(); }), "busy");
        clock.advance(1s);
        loop.settle();
        EXPECT_EQ(first.take(), 1);
        EXPECT_FALSE(flight.isBusy());
    }
}

TEST_F(AISingleFlightTest, CancelPreviousHandsTheSlotOver) {
    AISingleFlight flight(AISingleFlight::Policy::cancelPrevious, 2s, clock);
    auto first = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1h, 1)));
    auto second = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 2)));
    // The clock has not moved, so the one-hour sleep can only have ended through cancellation.
    EXPECT_EQ(failureCode([&] { first.take(); }), "task-cancellation");
    clock.advance(1s);
    loop.settle();
    EXPECT_EQ(second.take(), 2);
}

TEST_F(AISingleFlightTest, CancelPreviousGivesTheFirstCallerItsValueWhenItFinishesAnyway) {
    AISingleFlight flight(AISingleFlight::Policy::cancelPrevious, 2s, clock);
    auto first = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 1, true)));
    auto second = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 2)));
    // The holder ends at 1s, inside the 2s handover, and keeps its value. The newcomer starts only
    // then, so its own 1s runs out at 2s and needs the second advance.
    clock.advance(1s);
    loop.settle();
    EXPECT_EQ(first.take(), 1);
    clock.advance(1s);
    loop.settle();
    EXPECT_EQ(second.take(), 2);
}

TEST_F(AISingleFlightTest, AStubbornFlightOutlastingTheHandoverMakesTheNewcomerBusy) {
    AISingleFlight flight(AISingleFlight::Policy::cancelPrevious, 2s, clock);
    auto first = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 5s, 1, true)));
    auto second = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 2)));
    // The holder needs 5s but the handover lasts 2s, so the newcomer gives up at 2s. The slot
    // remains with the holder until 2s + 3s = 5s.
    clock.advance(2s);
    loop.settle();
    EXPECT_EQ(failureCode([&] { second.take(); }), "busy");
    EXPECT_TRUE(flight.isBusy());
    clock.advance(3s);
    loop.settle();
    EXPECT_EQ(first.take(), 1);
    EXPECT_FALSE(flight.isBusy());
}

TEST_F(AISingleFlightTest, ZeroHandoverCancelsAndFailsAtOnce) {
    AISingleFlight flight(AISingleFlight::Policy::cancelPrevious, 0s, clock);
    auto first = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1h, 1)));
    auto second = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1s, 2)));
    // The newcomer does not get the slot even though the holder is cancelled on its behalf; a
    // later caller would profit from that.
    EXPECT_EQ(failureCode([&] { second.take(); }), "busy");
    EXPECT_EQ(failureCode([&] { first.take(); }), "task-cancellation");
}

TEST_F(AISingleFlightTest, AfterATimeoutTheSlotStaysBusyUntilTheOperationEnds) {
    AISingleFlight flight(AISingleFlight::Policy::rejectWhileBusy, 2s, clock);
    // The caller is answered at 3s while the 5s sleep goes on, so the slot is freed only after the
    // further 2s.
    auto run = loop.start(flight.run<int>(3s, sleeper(clock, 5s, 1, true)));
    clock.advance(3s);
    loop.settle();
    EXPECT_EQ(failureCode([&] { run.take(); }), "timeout");
    EXPECT_TRUE(flight.isBusy());
    clock.advance(2s);
    loop.settle();
    EXPECT_FALSE(flight.isBusy());
}

TEST_F(AISingleFlightTest, CallerCancellationReachesTheOperationAndReleaseIgnoresOtherIDs) {
    AISingleFlight flight(AISingleFlight::Policy::rejectWhileBusy, 2s, clock);
    auto run = loop.start(flight.run<int>(std::nullopt, sleeper(clock, 1h, 1)));
    // A release carrying an ID other than the current one must not free a slot that somebody else
    // holds.
    flight.release(999'999);
    EXPECT_TRUE(flight.isBusy());
    run.task.cancel();
    loop.settle();
    EXPECT_EQ(failureCode([&] { run.take(); }), "task-cancellation");
    EXPECT_FALSE(flight.isBusy());
    // An abandoned one-hour sleep would still be counted here, so zero shows that the cancellation
    // went all the way down to the clock.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}
