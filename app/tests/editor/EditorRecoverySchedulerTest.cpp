/*
 * Checks how the scheduler reduces bursts of save and remove requests to single store operations.
 * A request first waits out a quiet time on the manual clock, then the scheduler asks whether the
 * store is ready, then it executes the newest request. SchedulerRig plays the store: it records
 * each execution and holds its completion until the test calls finishExecution. Time moves only
 * through clock.advance, so delays can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "OmbryLibrary/editor/EditorDraftFailure.h"
#include "app/editor/EditorRecoveryClock.h"
#include "app/editor/EditorRecoveryScheduler.h"
#include "platform/async/Async.h"

using namespace Ombry;
using namespace std::chrono_literals;
using Scheduler = EditorRecoveryScheduler;

namespace {

// A scheduler on a manual clock whose readiness and execution the test answers by hand.
struct SchedulerRig {
    ManualRecoveryClock clock;
    std::vector<Scheduler::Request> executed;
    // Filled in step with executed: the same index gives the time at which that request started.
    std::vector<std::chrono::nanoseconds> executedAt;
    std::vector<Scheduler::Completion> runningDone;  // executions not answered yet
    // Null means the store is ready.
    std::exception_ptr readiness;                    // what waitReady answers
    bool holdReadiness = false;                      // leaves the readiness answer to the test
    Scheduler::Completion readyDone;
    int readinessWaits = 0;
    std::vector<std::string> completions;
    // Declared last, so it is built after everything its callbacks use and destroyed before any of
    // it, the clock included.
    Scheduler scheduler{Scheduler::defaultDelay,
                        [this](Scheduler::IsCancelled, Scheduler::Completion done) {
                            ++readinessWaits;
                            if (holdReadiness)
                                readyDone = std::move(done);
                            else
                                done(readiness);
                        },
                        [this](const Scheduler::Request& request, Scheduler::Completion done) {
                            // The completion is stored rather than called, so the operation counts
                            // as running until the test answers it.
                            executed.push_back(request);
                            executedAt.push_back(clock.now());
                            runningDone.push_back(std::move(done));
                        },
                        clock};

    // Only the text is filled in, which is enough for the tests to tell one save from another.
    static Scheduler::Request save(const std::string& text) {
        OmbryLibrary::EditorDraft draft;
        draft.text = text;
        return Scheduler::Save{draft};
    }
    // Logs "name:ok" or "name:failed". A request that was replaced or cancelled leaves no entry,
    // which is what many of the tests look for.
    void schedule(Scheduler::Request request, const std::string& name) {
        scheduler.schedule(std::move(request), [this, name](Scheduler::Outcome outcome) {
            completions.push_back(name + (outcome ? ":failed" : ":ok"));
        });
    }
    // Answers the oldest running execution.
    void finishExecution(std::exception_ptr outcome = nullptr) {
        // Needs at least one running execution. The completion leaves the list before it is
        // called, because answering may start another execution that appends to the same list.
        auto done = std::move(runningDone.front());
        runningDone.erase(runningDone.begin());
        done(outcome);
    }
    // Throws std::bad_variant_access if the request is a removal.
    static std::string textOf(const Scheduler::Request& request) {
        return std::get<Scheduler::Save>(request).draft.text;
    }
};

TEST(EditorRecoverySchedulerTest, aBurstOfSavesRunsTheLastOnceAfterTheQuietTime) {
    SchedulerRig rig;
    for (int i = 1; i <= 10; ++i) {
        rig.schedule(SchedulerRig::save("draft " + std::to_string(i)), std::to_string(i));
        // The saves come at 0, 100 and so on up to 900 ms, closer together than the 300 ms quiet
        // time. The last one is not followed by a step, so lastQueued is its exact time and the
        // run is expected between 1200 and 1500 ms.
        if (i < 10) rig.clock.advance(100ms);
    }
    const auto lastQueued = rig.clock.now();
    rig.clock.advance(2s);
    ASSERT_EQ(rig.executed.size(), 1u);
    EXPECT_EQ(SchedulerRig::textOf(rig.executed[0]), "draft 10");
    EXPECT_GE(rig.executedAt[0] - lastQueued, 300ms);
    EXPECT_LE(rig.executedAt[0] - lastQueued, 600ms);
    rig.finishExecution();
    // The nine replaced saves report nothing.
    EXPECT_EQ(rig.completions, std::vector<std::string>{"10:ok"});
    EXPECT_FALSE(rig.scheduler.hasWorker());
}

TEST(EditorRecoverySchedulerTest, aRemovalDuringASaveRunsAfterItWithAFullDelayOfItsOwn) {
    SchedulerRig rig;
    rig.schedule(SchedulerRig::save("text"), "save");
    rig.clock.advance(300ms);
    ASSERT_EQ(rig.executed.size(), 1u);
    rig.schedule(Scheduler::Remove{VarekAICore::UUID::random()}, "remove");
    // A second is well past the removal's quiet time, so only the unanswered save can be holding
    // it back.
    rig.clock.advance(1s);  // the save has not answered: nothing else runs
    EXPECT_EQ(rig.executed.size(), 1u);
    rig.finishExecution();
    const auto saveEnded = rig.clock.now();
    // The delay counts from the end of the save, not from when the removal was scheduled: nothing
    // at 299 ms, the removal at 300.
    rig.clock.advance(299ms);
    EXPECT_EQ(rig.executed.size(), 1u);
    rig.clock.advance(1ms);
    ASSERT_EQ(rig.executed.size(), 2u);
    EXPECT_EQ(rig.executedAt[1] - saveEnded, 300ms);
    EXPECT_TRUE(std::holds_alternative<Scheduler::Remove>(rig.executed[1]));
    rig.finishExecution();
    EXPECT_EQ(rig.completions, std::vector<std::string>{"remove:ok"});  // not the save's
}

TEST(EditorRecoverySchedulerTest, cancelDuringTheQuietTimeRunsNothingAndANewRequestStillRuns) {
    SchedulerRig rig;
    rig.schedule(SchedulerRig::save("dropped"), "dropped");
    rig.clock.advance(100ms);
    // At 100 ms the request is still in its quiet time, so it can be dropped before the store is
    // involved.
    rig.scheduler.cancel();
    EXPECT_FALSE(rig.scheduler.hasPending());
    rig.schedule(SchedulerRig::save("kept"), "kept");
    rig.clock.advance(2s);
    ASSERT_EQ(rig.executed.size(), 1u);
    EXPECT_EQ(SchedulerRig::textOf(rig.executed[0]), "kept");
    rig.finishExecution();
    EXPECT_EQ(rig.completions, std::vector<std::string>{"kept:ok"});
}

TEST(EditorRecoverySchedulerTest, cancelWhileExecutingDropsTheCompletion) {
    SchedulerRig rig;
    rig.schedule(SchedulerRig::save("text"), "save");
    rig.clock.advance(300ms);
    ASSERT_EQ(rig.executed.size(), 1u);
    rig.scheduler.cancel();
    // Even an error is not reported once the request has been cancelled; the answer only lets the
    // worker end.
    rig.finishExecution(std::make_exception_ptr(std::runtime_error("late")));
    rig.clock.advance(2s);
    EXPECT_TRUE(rig.completions.empty());
    EXPECT_EQ(rig.executed.size(), 1u);
    EXPECT_FALSE(rig.scheduler.hasWorker());
}

TEST(EditorRecoverySchedulerTest, aFailedReadinessIsReportedAndRetriedByTheNextRequest) {
    SchedulerRig rig;
    rig.readiness = std::make_exception_ptr(
        OmbryLibrary::EditorDraftFailure(OmbryLibrary::EditorDraftFailureCase::unavailable));
    rig.schedule(SchedulerRig::save("first"), "first");
    rig.clock.advance(1s);
    // The readiness error goes to the request's own completion, and the request is never executed.
    EXPECT_EQ(rig.completions, std::vector<std::string>{"first:failed"});
    EXPECT_TRUE(rig.executed.empty());
    EXPECT_FALSE(rig.scheduler.hasWorker());

    rig.readiness = nullptr;
    rig.schedule(SchedulerRig::save("second"), "second");
    rig.clock.advance(1s);
    // A failed readiness is not remembered: the second request asks again and gets the new answer.
    EXPECT_EQ(rig.readinessWaits, 2);
    ASSERT_EQ(rig.executed.size(), 1u);
    rig.finishExecution();
    EXPECT_EQ(rig.completions.back(), "second:ok");
}

TEST(EditorRecoverySchedulerTest, cancelWhileWaitingForTheStoreReportsNothing) {
    SchedulerRig rig;
    rig.holdReadiness = true;
    rig.schedule(SchedulerRig::save("text"), "save");
    rig.clock.advance(1s);
    // The quiet time is over and the scheduler is now waiting for the readiness answer the rig
    // holds back.
    ASSERT_TRUE(rig.readyDone);
    rig.scheduler.cancel();
    rig.readyDone(std::make_exception_ptr(OmbryAsync::CancellationError()));
    rig.clock.advance(1s);
    // The cancellation error is swallowed, not logged as a failure of the save.
    EXPECT_TRUE(rig.completions.empty());
    EXPECT_TRUE(rig.executed.empty());
    EXPECT_FALSE(rig.scheduler.hasWorker());
}

TEST(EditorRecoverySchedulerTest, aSchedulerDestroyedMidwayCallsNothing) {
    auto rig = std::make_unique<SchedulerRig>();
    rig->schedule(SchedulerRig::save("text"), "save");
    rig->clock.advance(300ms);
    // Moved out of the rig so that it can still be called after the rig is gone.
    auto done = std::move(rig->runningDone.front());
    bool called = false;
    // Queued behind the running save, so there is also a pending request whose completion must
    // stay silent.
    rig->scheduler.schedule(SchedulerRig::save("next"), [&](Scheduler::Outcome) { called = true; });
    // The scheduler goes with its rig; the late answer of the running save finds it gone.
    rig.reset();
    done(nullptr);
    EXPECT_FALSE(called);
}

TEST(EditorRecoverySchedulerTest,
     aRequestAfterCancelWhileTheOldStoreOperationRunsGetsAFreshWorker) {
    SchedulerRig rig;
    rig.schedule(SchedulerRig::save("old"), "old");
    rig.clock.advance(300ms);
    ASSERT_EQ(rig.executed.size(), 1u);
    rig.scheduler.cancel();
    rig.schedule(SchedulerRig::save("new"), "new");
    rig.clock.advance(1s);  // the cancelled worker still awaits its store operation
    // Cancelling does not interrupt a running store operation, and the new request may not overlap
    // with it.
    EXPECT_EQ(rig.executed.size(), 1u);
    rig.finishExecution();
    const auto oldEnded = rig.clock.now();
    rig.clock.advance(1s);
    ASSERT_EQ(rig.executed.size(), 2u);
    EXPECT_EQ(SchedulerRig::textOf(rig.executed[1]), "new");
    // The new request still gets a full quiet time after the old operation ended, although it had
    // already waited a second.
    EXPECT_GE(rig.executedAt[1] - oldEnded, 300ms);
    rig.finishExecution();
    EXPECT_EQ(rig.completions, std::vector<std::string>{"new:ok"});
    EXPECT_FALSE(rig.scheduler.hasWorker());
}

TEST(EditorRecoverySchedulerTest, aFailedStoreOperationIsReportedAndTheNewerRequestStillRuns) {
    SchedulerRig rig;
    rig.schedule(SchedulerRig::save("first"), "first");
    rig.clock.advance(300ms);
    ASSERT_EQ(rig.executed.size(), 1u);
    rig.finishExecution(std::make_exception_ptr(
        OmbryLibrary::EditorDraftFailure(OmbryLibrary::EditorDraftFailureCase::busy)));
    // The failure is reported as soon as the operation answers, without the clock moving.
    EXPECT_EQ(rig.completions, std::vector<std::string>{"first:failed"});
    rig.schedule(SchedulerRig::save("second"), "second");
    rig.clock.advance(1s);
    ASSERT_EQ(rig.executed.size(), 2u);
    rig.finishExecution();
    // A failed operation does not stop the scheduler: a later request runs and reports as usual.
    EXPECT_EQ(rig.completions, (std::vector<std::string>{"first:failed", "second:ok"}));
}

TEST(EditorRecoverySchedulerTest,
     aRequestScheduledWhileTheStoreIsSlowRunsOnceReadyWithoutAnotherQuietTime) {
    SchedulerRig rig;
    rig.holdReadiness = true;
    rig.schedule(SchedulerRig::save("early"), "early");
    rig.clock.advance(300ms);
    ASSERT_TRUE(rig.readyDone);
    // Takes the place of the early save while the scheduler is still waiting for readiness.
    rig.schedule(SchedulerRig::save("late"), "late");
    // Only 50 ms of the late save's own time have passed, far less than a quiet time of 300.
    rig.clock.advance(50ms);
    // Moved into a local so that the rig no longer holds the completion while it runs.
    auto ready = std::move(rig.readyDone);
    ready(nullptr);
    // The clock has not moved since the readiness answer, so the late save starts at once, at 350
    // ms rather than 600.
    ASSERT_EQ(rig.executed.size(), 1u);
    EXPECT_EQ(SchedulerRig::textOf(rig.executed[0]), "late");
    rig.finishExecution();
    EXPECT_EQ(rig.completions, std::vector<std::string>{"late:ok"});
}

TEST(EditorRecoverySchedulerTest, aSchedulerReleasedBeforeItsWorkerBeganCallsNothing) {
    ManualRecoveryClock clock;  // outlives the scheduler: its worker's start is still due
    int readinessWaits = 0;
    int executions = 0;
    bool called = false;
    auto scheduler = std::make_unique<Scheduler>(
        Scheduler::defaultDelay,
        [&](Scheduler::IsCancelled, Scheduler::Completion done) {
            ++readinessWaits;
            done(nullptr);
        },
        [&](const Scheduler::Request&, Scheduler::Completion done) {
            ++executions;
            done(nullptr);
        },
        clock);
    // Scheduling only makes the worker's start due on the clock; nothing has run when the
    // scheduler is released on the next line.
    scheduler->schedule(SchedulerRig::save("text"), [&](Scheduler::Outcome) { called = true; });
    scheduler.reset();
    // Goes past the time at which the request would have run, so a start left on the clock gets
    // its chance to fire.
    clock.advance(2s);
    EXPECT_EQ(readinessWaits, 0);
    EXPECT_EQ(executions, 0);
    EXPECT_FALSE(called);
}

}  // namespace
