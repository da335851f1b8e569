// The app lock controller with a manual clock: states, unlocks, grace, idle, scenes, settings.
#include "VarekSecurity/tests/applock/AppLockFixture.h"

namespace VarekSecurity::Testing::AppLock {
namespace {

using Case = AuthErrorCase;

class AppLockControllerTest : public AppLockFixture {};

// Settings that fail validation never take effect: the controller swaps them for lockedDown(),
// which is why the fourth row starts locked although its enabled flag is false.
TEST_F(AppLockControllerTest, StartingStates) {
    struct Row {
        AppLockSettings settings;
        State state;
        AppLockSettings inForce;
    };
    const std::vector<Row> rows{
        {lockOn(60), State::locked, lockOn(60)},
        {lockOff(), State::unlocked, lockOff()},
        {lockOff(true), State::unlocked, lockOff(true)},
        {AppLockSettings{false, -1, std::nullopt, false, AuthPolicy::deviceOwner}, State::locked,
         AppLockSettings::lockedDown()},
        {lockOn(60, 0), State::locked, AppLockSettings::lockedDown()},
    };
    // Each row gets a new controller from make(), so neither state nor settings carry over from
    // the row before.
    for (const auto& row : rows) {
        make(row.settings);
        EXPECT_EQ(controller->state(), row.state);
        EXPECT_EQ(controller->settings(), row.inForce);
        // Invalid settings given straight to make() are replaced without raising this flag. load()
        // does raise it when the invalid value came out of the store.
        EXPECT_FALSE(controller->settingsUnreadable());
        // No row is both unlocked and given a usable idle timeout. The last one asks for 0
        // seconds, which is invalid and gives way to settings without a timeout.
        EXPECT_FALSE(controller->hasIdleTimer());
        EXPECT_EQ(controller->scenePhase(), Phase::active);
    }
}

TEST_F(AppLockControllerTest, UnlockingInTheBackgroundNeverAsks) {
    make(lockOn(60));
    controller->setScenePhase(Phase::background);
    // No answer is scripted here, so the unlock has to finish by itself, before it reaches the
    // authenticator.
    EXPECT_EQ(loop.run(controller->unlock("r")), OwnerCheckOutcome::canceled);
    EXPECT_TRUE(authenticator->calls.empty());
    EXPECT_EQ(controller->state(), State::locked);
}

// The lock state, not a live authentication context, is what carries the unlock forward. The
// context is finished as soon as the owner has been confirmed.
TEST_F(AppLockControllerTest, ASuccessfulUnlockEndsItsContextAtOnce) {
    make(lockOn(60, 300));
    unlockNow();
    ASSERT_EQ(authenticator->handed.size(), 1u);
    // The authenticator's handed list still holds a reference, so the destructor cannot have ended
    // this context; the controller must have invalidated it explicitly.
    EXPECT_FALSE(authenticator->handed[0]->isValid());
    EXPECT_EQ(authenticator->calls[0].reason, "unlock");
    EXPECT_TRUE(controller->hasIdleTimer());
    // An application that is already unlocked confirms without a second prompt, so the call count
    // stays at 1.
    EXPECT_EQ(loop.run(controller->unlock("again")), OwnerCheckOutcome::confirmed);
    EXPECT_EQ(authenticator->calls.size(), 1u);
}

TEST_F(AppLockControllerTest, OverlappingUnlocksLeaveTheDecisionToTheFirst) {
    make(lockOn(60));
    // start() takes the unlock as far as the pending authenticator call, so the state can be
    // checked while the owner has not answered yet.
    auto first = loop.start(controller->unlock("first"));
    EXPECT_EQ(controller->state(), State::authenticating);
    // The second unlock neither queues nor shares the first one's answer. It is canceled at once
    // and leaves the state at authenticating.
    EXPECT_EQ(loop.run(controller->unlock("second")), OwnerCheckOutcome::canceled);
    EXPECT_EQ(authenticator->calls.size(), 1u);
    authenticator->fail(0, AuthError(Case::authenticationFailed));
    loop.settle();
    EXPECT_EQ(first.take(), OwnerCheckOutcome::failed);
    EXPECT_EQ(controller->state(), State::locked);
    EXPECT_EQ(controller->lastFailure(), AuthError(Case::authenticationFailed));
}

// A success that arrives after the application was locked must not open it again, however valid
// the owner's answer is.
TEST_F(AppLockControllerTest, GoingToTheBackgroundDuringAuthenticationLocksAndDiscardsTheSuccess) {
    make(lockOn(60));
    auto pending = loop.start(controller->unlock("r"));
    controller->setScenePhase(Phase::background);
    EXPECT_EQ(controller->state(), State::locked);
    // The generation starts at 0 and goes up with this lock, even though the application was only
    // authenticating and not yet unlocked.
    EXPECT_EQ(controller->lockGeneration(), 1);
    // The answer has to come after the phase change; given before it, this would be an ordinary
    // unlock.
    authenticator->succeed(0);
    loop.settle();
    EXPECT_EQ(pending.take(), OwnerCheckOutcome::canceled);
    EXPECT_EQ(controller->state(), State::locked);
    // The context was created and handed over although its success was discarded, so it still has
    // to be invalidated.
    EXPECT_FALSE(authenticator->handed.at(0)->isValid());
}

TEST_F(AppLockControllerTest, FailuresMapToOutcomesAndOnlySomeAreKept) {
    struct Row {
        AuthError error;
        OwnerCheckOutcome outcome;
        bool kept;
    };
    // Cancellations are a choice and leave nothing to report, while lockouts, failed attempts and
    // unavailable authentication stay readable in lastFailure().
    const std::vector<Row> rows{
        {AuthError(Case::userCanceled), OwnerCheckOutcome::canceled, false},
        {AuthError(Case::appCanceled), OwnerCheckOutcome::canceled, false},
        {AuthError(Case::userFallback), OwnerCheckOutcome::canceled, false},
        {AuthError(Case::biometryLockout), OwnerCheckOutcome::lockedOut, true},
        {AuthError(Case::authenticationFailed), OwnerCheckOutcome::failed, true},
        {AuthError(Case::notInteractive), OwnerCheckOutcome::unavailable, true},
        {AuthError::other(7), OwnerCheckOutcome::unavailable, true},
    };
    make(lockOn(60));
    for (const auto& row : rows) {
        auto started = loop.start(controller->unlock("r"));
        // The same authenticator serves the whole loop and each unlock adds one call, so the
        // pending one is always the last.
        authenticator->fail(authenticator->calls.size() - 1, row.error);
        loop.settle();
        EXPECT_EQ(started.take(), row.outcome) << row.error.what();
        EXPECT_EQ(controller->state(), State::locked);
        // The canceled rows run first, while nothing has been kept yet. After a kept row, the
        // check would also depend on what a new attempt does to the older failure.
        EXPECT_EQ(controller->lastFailure().has_value(), row.kept) << row.error.what();
    }
    // The last row left a failure behind, so the empty value below shows that a successful unlock
    // clears it.
    unlockNow();
    EXPECT_EQ(controller->lastFailure(), std::nullopt);
}

TEST_F(AppLockControllerTest, ANoGraceLockLocksOnLeaving) {
    make(lockOn(0));
    unlockNow();
    // With a grace period of 0, inactive is already enough to lock; the application need not reach
    // the background or come back first.
    controller->setScenePhase(Phase::inactive);
    EXPECT_EQ(controller->state(), State::locked);
}

TEST_F(AppLockControllerTest, TheGracePeriodCountsUpToItsEnd) {
    struct Row {
        OmbryAsync::Duration away;
        State state;
    };
    // The end of the period belongs to the locked side: 60s away locks, and one nanosecond less
    // does not.
    const std::vector<Row> rows{{59s, State::unlocked}, {60s - 1ns, State::unlocked},
                                {60s, State::locked}, {3600s, State::locked}};
    for (const auto& row : rows) {
        // The clock is not reset between rows, so only the time since leaving may count, not the
        // absolute reading.
        make(lockOn(60));
        unlockNow();
        controller->setScenePhase(Phase::background);
        advance(row.away);
        controller->setScenePhase(Phase::active);
        EXPECT_EQ(controller->state(), row.state) << row.away.count();
    }
}

TEST_F(AppLockControllerTest, AnUnlockWhileInactiveStartsTheGracePeriodThen) {
    make(lockOn(0));
    controller->setScenePhase(Phase::inactive);
    // Becoming inactive does not stop an unlock from asking; only the background does.
    auto started = loop.start(controller->unlock("r"));
    authenticator->succeed(0);
    loop.settle();
    EXPECT_EQ(started.take(), OwnerCheckOutcome::confirmed);
    // The zero grace period does not lock here, because the application left the foreground before
    // this unlock and there is no new departure to react to.
    EXPECT_EQ(controller->state(), State::unlocked);
    controller->setScenePhase(Phase::active);
    // On return the time away is counted from the unlock. That is 0s, which already reaches a
    // grace period of 0.
    EXPECT_EQ(controller->state(), State::locked);

    make(lockOn(60));
    controller->setScenePhase(Phase::inactive);
    auto second = loop.start(controller->unlock("r"));
    // The wait for the owner must not use up grace. The unlock lands at 30s and the return at 89s,
    // so 59s count and the application stays open; counted from the phase change, 89s would have
    // locked it.
    advance(30s);
    // The authenticator outlives the first controller, so the second controller's call has index
    // 1.
    authenticator->succeed(1);
    loop.settle();
    advance(59s);
    controller->setScenePhase(Phase::active);
    EXPECT_EQ(controller->state(), State::unlocked);
}

TEST_F(AppLockControllerTest, TheIdleTimeoutLocksWithoutActivity) {
    make(lockOn(60, 300));
    unlockNow();
    // Ten steps of 60s add up to 600s, twice the timeout, so the application stays open only
    // because each activity restarts the count.
    for (int minute = 0; minute < 10; ++minute) {
        advance(60s);
        controller->noteActivity();
        ASSERT_EQ(controller->state(), State::unlocked) << minute;
    }
    // The last activity came at the end of the loop, so 299s is one second short and the next step
    // reaches exactly 300s, which locks.
    advance(299s);
    EXPECT_EQ(controller->state(), State::unlocked);
    advance(1s);
    EXPECT_EQ(controller->state(), State::locked);
    EXPECT_FALSE(controller->hasIdleTimer());
}

TEST_F(AppLockControllerTest, AMachineThatSleptPastTheTimeoutComesBackLocked) {
    // The grace period of 3600s is far longer than the 400s and 1000s used below, so only the idle
    // timeout of 300s can cause these locks.
    make(lockOn(3600, 300));
    unlockNow();
    // The boot-time clock moved on while the machine slept; the timer has not run yet when the
    // first activity arrives.
    clock->advance(400s);
    // The elapsed time has to be checked before the activity counts. Otherwise this call would
    // restart the timeout and hide the 400s that went by.
    controller->noteActivity();
    EXPECT_EQ(controller->state(), State::locked);

    // Returning to the foreground after the sleep also finds the time gone by.
    make(lockOn(3600, 300));
    unlockNow();
    controller->setScenePhase(Phase::inactive);
    clock->advance(400s);
    // 400s is well within the grace period, so the return has to test the idle time as well.
    controller->setScenePhase(Phase::active);
    EXPECT_EQ(controller->state(), State::locked);

    // And the timer itself, when it runs after the sleep.
    make(lockOn(3600, 300));
    unlockNow();
    // The fixture's advance() also settles the loop, so the timer runs without any call to the
    // controller.
    advance(1000s);
    EXPECT_EQ(controller->state(), State::locked);
}

TEST_F(AppLockControllerTest, LockingWithTheLockOffDoesNothing) {
    make(lockOff());
    controller->lock();
    controller->handle(RelockEvent::systemLocked());
    // Neither call counts as a lock, so the generation stays at 0 and work that watches it sees no
    // change.
    EXPECT_EQ(controller->lockGeneration(), 0);
    EXPECT_EQ(controller->state(), State::unlocked);

    make(lockOn(60));
    unlockNow();
    controller->handle(RelockEvent::systemLocked());
    EXPECT_EQ(controller->state(), State::locked);
    EXPECT_EQ(controller->lockGeneration(), 1);
}

TEST_F(AppLockControllerTest, ObscuringRule) {
    struct Row {
        AppLockSettings settings;
        bool unlock;
        Phase phase;
        bool obscure;
    };
    // A locked application is obscured even when active. An unlocked one is obscured in the
    // background, and when inactive only if the settings ask for it. With the lock off, that same
    // flag alone decides for both phases, and active stays visible.
    const std::vector<Row> rows{
        {lockOn(60), false, Phase::active, true},
        {lockOn(60), true, Phase::active, false},
        {lockOn(60), true, Phase::background, true},
        {lockOn(60), true, Phase::inactive, false},
        {lockOn(60, std::nullopt, true), true, Phase::inactive, true},
        {lockOff(), false, Phase::background, false},
        {lockOff(true), false, Phase::background, true},
        {lockOff(true), false, Phase::inactive, true},
        {lockOff(true), false, Phase::active, false},
    };
    for (const auto& row : rows) {
        make(row.settings);
        if (row.unlock) unlockNow();
        // The phase is passed as an argument and the controller's own phase stays active, so the
        // question cannot itself lock the application.
        EXPECT_EQ(controller->shouldObscure(row.phase), row.obscure);
    }
}

TEST_F(AppLockControllerTest, ScenesAggregateToOnePhase) {
    make(lockOn(60));
    const auto first = AppLockSceneID::random();
    const auto second = AppLockSceneID::random();
    EXPECT_NE(first, second);
    controller->setPhase(Phase::active, first);
    controller->setPhase(Phase::background, second);
    // The most active scene decides: active wins over inactive, and inactive over background.
    EXPECT_EQ(controller->scenePhase(), Phase::active);
    controller->setPhase(Phase::inactive, first);
    EXPECT_EQ(controller->scenePhase(), Phase::inactive);
    // An id that was never registered is ignored and removes neither of the two scenes.
    controller->removeScene(AppLockSceneID::random());
    EXPECT_EQ(controller->registeredSceneCount(), 2u);
    controller->removeScene(first);
    EXPECT_EQ(controller->scenePhase(), Phase::background);
    controller->removeScene(second);
    // Without scenes the last phase stays in force. Falling back to the initial active phase would
    // count as a return to the foreground.
    EXPECT_EQ(controller->scenePhase(), Phase::background);
    EXPECT_EQ(controller->registeredSceneCount(), 0u);
}

TEST_F(AppLockControllerTest, ObserversHearOnlyRealChanges) {
    make(lockOn(60));
    int changes = 0;
    const auto id = controller->observe([&] { ++changes; });
    // The application is already locked, so this call changes nothing and must not notify.
    controller->lock();
    EXPECT_EQ(changes, 0);
    unlockNow();  // authenticating, then unlocked
    EXPECT_EQ(changes, 2);
    controller->stopObserving(id);
    // This lock does change the state, so the count staying at 2 shows that the observer is gone.
    controller->lock();
    EXPECT_EQ(changes, 2);
}

TEST_F(AppLockControllerTest, SettingsChangesAreGuardedByTheOwner) {
    // The policy is biometricsOnly on purpose, so the deviceOwner policy checked further down
    // cannot have come from these settings.
    make({true, 60, std::nullopt, false, AuthPolicy::biometricsOnly});
    unlockNow();
    // Unchanged: no prompt.
    EXPECT_TRUE(loop.run(controller->updateSettings("r", [](AppLockSettings&) {})));
    EXPECT_EQ(authenticator->calls.size(), 1u);
    // Invalid: refused without a prompt.
    EXPECT_FALSE(loop.run(controller->updateSettings("r", [](auto& s) { s.idleTimeoutSeconds = 0; })));
    EXPECT_EQ(authenticator->calls.size(), 1u);

    // The owner refuses.
    auto refused = loop.start(controller->updateSettings("r", [](auto& s) { s.gracePeriodSeconds = 5; }));
    // Changing settings asks with deviceOwner whatever policy the settings in force name for
    // unlocking.
    EXPECT_EQ(authenticator->calls.back().policy, AuthPolicy::deviceOwner);
    authenticator->fail(authenticator->calls.size() - 1, AuthError(Case::userCanceled));
    loop.settle();
    EXPECT_FALSE(refused.take());
    EXPECT_EQ(controller->settings().gracePeriodSeconds, 60);

    // A second update while one waits is refused.
    auto waiting = loop.start(controller->updateSettings("r", [](auto& s) { s.gracePeriodSeconds = 5; }));
    // The refusal comes without a prompt, so the last recorded call still belongs to the waiting
    // update.
    EXPECT_FALSE(loop.run(controller->updateSettings("r", [](auto& s) { s.gracePeriodSeconds = 6; })));
    // The application goes to the background meanwhile: refused.
    controller->setScenePhase(Phase::background);
    // The owner agrees, but the phase is looked at again after the answer, and an application in
    // the background does not take the change.
    authenticator->succeed(authenticator->calls.size() - 1);
    loop.settle();
    EXPECT_FALSE(waiting.take());
    // saves counts attempts as well, so 0 means that none of the updates so far got as far as the
    // store.
    EXPECT_EQ(store->saves, 0);
    controller->setScenePhase(Phase::active);

    // A failed save changes nothing.
    controller->lock();
    store->failSaves = true;
    auto failing = loop.start(controller->updateSettings("r", [](auto& s) { s.enabled = false; }));
    authenticator->succeed(authenticator->calls.size() - 1);
    loop.settle();
    // The store throws, yet the update reports false instead of passing the exception on.
    EXPECT_FALSE(failing.take());
    EXPECT_TRUE(controller->settings().enabled);
    // The new settings take effect only after a successful save. Applied earlier, they would have
    // unlocked the application although the store still says it is on.
    EXPECT_EQ(controller->state(), State::locked);

    // Turning the lock off unlocks at once.
    store->failSaves = false;
    auto off = loop.start(controller->updateSettings("r", [](auto& s) { s.enabled = false; }));
    authenticator->succeed(authenticator->calls.size() - 1);
    loop.settle();
    EXPECT_TRUE(off.take());
    EXPECT_EQ(controller->state(), State::unlocked);
    EXPECT_EQ(store->stored, controller->settings());
}

TEST_F(AppLockControllerTest, ASuccessfulUpdateClearsUnreadableSettings) {
    store->stored = AppLockSettings{true, -1, std::nullopt, false, AuthPolicy::deviceOwner};
    controller = loop.run(AppLockController::load(store, authenticator, clock, lockOff(),
                                                  loop.context().get_executor()));
    // A stored value that parses but is invalid counts as unreadable. The lockOff() default is not
    // used, since that would open an application whose settings are damaged.
    EXPECT_TRUE(controller->settingsUnreadable());
    EXPECT_EQ(controller->settings(), AppLockSettings::lockedDown());
    auto failing = loop.start(controller->updateSettings("r", [](auto& s) { s.gracePeriodSeconds = 30; }));
    // Loading asks the owner nothing, so the first update makes call 0 and the second one call 1.
    authenticator->fail(0, AuthError(Case::authenticationFailed));
    loop.settle();
    EXPECT_FALSE(failing.take());
    EXPECT_TRUE(controller->settingsUnreadable());
    auto update = loop.start(controller->updateSettings("r", [](auto& s) { s.gracePeriodSeconds = 30; }));
    authenticator->succeed(1);
    loop.settle();
    EXPECT_TRUE(update.take());
    EXPECT_FALSE(controller->settingsUnreadable());
    // Turning the lock on (or keeping it) does not unlock a locked application.
    EXPECT_EQ(controller->state(), State::locked);
}

TEST_F(AppLockControllerTest, LoadingHandlesEveryStoreAnswer) {
    // Nothing stored: the defaults are saved first, invalid defaults still lock down.
    controller = loop.run(AppLockController::load(store, authenticator, clock, lockOn(-1),
                                                  loop.context().get_executor()));
    // The store receives the defaults exactly as given; only the settings in force are replaced by
    // lockedDown().
    EXPECT_EQ(store->stored, lockOn(-1));
    EXPECT_EQ(controller->settings(), AppLockSettings::lockedDown());
    EXPECT_FALSE(controller->settingsUnreadable());
    // Nothing stored and the save fails.
    auto failing = std::make_shared<MemorySettingsStore>();
    failing->failSaves = true;
    controller = loop.run(AppLockController::load(failing, authenticator, clock, lockOff(),
                                                  loop.context().get_executor()));
    // The defaults would leave the application open, but as they could not be saved, it locks down
    // instead.
    EXPECT_TRUE(controller->settingsUnreadable());
    EXPECT_EQ(controller->state(), State::locked);
}

}  // namespace
}  // namespace VarekSecurity::Testing::AppLock
