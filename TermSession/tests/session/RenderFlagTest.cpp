/*
 * Checks two ways of folding many signals into one reaction: a flag that calls back only when it
 * goes from lowered to raised, and a failure set that is handed over by one scheduled delivery.
 * Each is first driven from a single thread, where return values and counts are exact, then from
 * four threads at once. The failure tests use a vector of closures as their scheduler, so nothing
 * is delivered until the test runs a stored closure itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TermSession/session/RenderFlag.h"
#include "TermSession/session/SurfaceFailureSignal.h"

namespace TermSession {
namespace {

TEST(RenderFlagTest, StartsRaisedAndCallsRaiseOnlyOnTheFirstSignalAfterAConsume) {
    RenderFlag flag;
    int raises = 0;
    flag.setRaise([&] { ++raises; });
    EXPECT_TRUE(flag.isRaised());
    // signal() returns whether the flag was already up. A new flag is, so this answers true and
    // the callback stays silent.
    EXPECT_TRUE(flag.signal());
    EXPECT_EQ(raises, 0);
    EXPECT_TRUE(flag.consume());
    EXPECT_FALSE(flag.consume());
    // The flag is down after the consume, so this signal answers false and runs the callback; the
    // next one finds it up and leaves raises at 1.
    EXPECT_FALSE(flag.signal());
    EXPECT_TRUE(flag.signal());
    EXPECT_EQ(raises, 1);
    flag.setRaise(std::nullopt);
    flag.consume();
    EXPECT_FALSE(flag.signal());  // without a callback only the value changes
    EXPECT_TRUE(flag.isRaised());
}

TEST(RenderFlagTest, ConcurrentSignalsBetweenTwoConsumesRaiseOnce) {
    RenderFlag flag;
    std::atomic<int> raises{0};
    // The callback may signal again: it runs with no lock held.
    flag.setRaise([&] {
        ++raises;
        // The flag must be up before the callback runs: this nested signal then finds it raised
        // and stops there, where a lowered flag would call back without end.
        flag.signal();
    });
    for (int round = 0; round < 200; ++round) {
        // Lowers the flag left up by construction or by the previous round; otherwise no signal of
        // this round would be a first.
        flag.consume();
        std::atomic<int> firsts{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    if (!flag.signal()) ++firsts;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        ASSERT_EQ(firsts.load(), 1);
        // raises is never reset, so it grows by one a round: 1 after round 0, 200 after round 199.
        ASSERT_EQ(raises.load(), round + 1);
    }
}

TEST(SurfaceFailureSignalTest, FailuresBeforeTheDeliveryArriveTogether) {
    std::vector<std::function<void()>> scheduled;
    std::vector<SurfaceFailures> delivered;
    auto signal = SurfaceFailureSignal::create(
        [&](std::function<void()> work) { scheduled.push_back(std::move(work)); },
        [&](SurfaceFailures failures) { delivered.push_back(failures); });
    signal->noteInputRejected();
    signal->noteInputRejected();
    signal->noteExitObservationFailed();
    ASSERT_EQ(scheduled.size(), 1u);
    scheduled[0]();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].contains(SurfaceFailures::inputRejected()));
    EXPECT_TRUE(delivered[0].contains(SurfaceFailures::exitObservationFailed()));
    // 3 is both failure bits together; the repeated rejection adds nothing to the set.
    EXPECT_EQ(delivered[0].rawValue, 3);

    signal->noteExitObservationFailed();  // after the delivery took the set: a new one
    ASSERT_EQ(scheduled.size(), 2u);
    scheduled[1]();
    EXPECT_EQ(delivered.back(), SurfaceFailures::exitObservationFailed());

    // A delivery scheduled for a signal that is gone does nothing.
    signal->noteInputRejected();
    // Drops the test's own reference while a delivery is still pending, so the stored closure must
    // not keep the signal alive.
    signal.reset();
    scheduled.back()();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST(SurfaceFailureSignalTest, ConcurrentNotesScheduleOneDeliveryWithTheUnion) {
    std::mutex mutex;
    std::vector<std::function<void()>> scheduled;
    std::vector<SurfaceFailures> delivered;
    auto signal = SurfaceFailureSignal::create(
        [&](std::function<void()> work) {
            // The scheduler runs on whichever thread notes the first failure, hence the lock;
            // delivered needs none, as the delivery runs here after the joins.
            std::lock_guard guard(mutex);
            scheduled.push_back(std::move(work));
        },
        [&](SurfaceFailures failures) { delivered.push_back(failures); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                if (t % 2) {
                    signal->noteInputRejected();
                } else {
                    signal->noteExitObservationFailed();
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // No delivery runs while the threads do, so all 400 notes share one closure.
    ASSERT_EQ(scheduled.size(), 1u);
    scheduled[0]();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].rawValue, 3);
}

TEST(SurfaceFailuresTest, SetOperationsWorkOnTheRawBits) {
    SurfaceFailures set;
    EXPECT_TRUE(set.isEmpty());
    set.insert(SurfaceFailures::inputRejected());
    EXPECT_TRUE(set.contains(SurfaceFailures::inputRejected()));
    EXPECT_FALSE(set.contains(SurfaceFailures::exitObservationFailed()));
    const auto both = set.unite(SurfaceFailures::exitObservationFailed());
    EXPECT_TRUE(set.isSubset(both));
    EXPECT_EQ(both.intersect(SurfaceFailures::exitObservationFailed()), SurfaceFailures::exitObservationFailed());
    // Emptying the set with one removal also shows that unite() returned a new set and left this
    // one alone.
    set.remove(SurfaceFailures::inputRejected());
    EXPECT_TRUE(set.isEmpty());
}

}  // namespace
}  // namespace TermSession
