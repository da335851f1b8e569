/*
 * Builds app lock controllers around a clock, a settings store and an authenticator that the test
 * itself holds and steers. An unlock or settings change waits inside authenticate() until the test
 * answers the recorded call with succeed() or fail(). The usual order is therefore start, answer,
 * settle the loop, and only then take the result. The clock, the store and the authenticator
 * outlive a controller that make() replaces, so time, saves and recorded calls add up within one
 * test.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/ManualRunLoop.h"
#include "platform/async/OneShot.h"
#include "platform/async/VirtualClock.h"
#include "VarekSecurity/applock/AppLockController.h"

// The app lock controller on a hand-driven run loop with a virtual continuous clock, and an
// authenticator whose every answer the test gives.
namespace VarekSecurity::Testing::AppLock {

using namespace VarekSecurity;
using namespace std::chrono_literals;
using State = AppLockController::State;
using Phase = AppLockScenePhase;

// The two lists do not share indices: calls grows with each request, handed only with each
// success. After one failure and one success, the success is calls[1] but handed[0].
class ScriptedAuthenticator final : public Authenticator {
  public:
    struct Call {
        AuthPolicy policy;
        std::string reason;
        // An empty optional means success; a value is the error that authenticate() throws.
        std::shared_ptr<OmbryAsync::OneShot<std::optional<AuthError>>> reply;
    };

    OmbryAsync::Awaitable<AuthAvailability> availability(AuthPolicy) override {
        co_return AuthAvailability{BiometryKind::none, true, std::nullopt};
    }
    OmbryAsync::Awaitable<std::shared_ptr<AuthContext>> authenticate(AuthPolicy policy,
                                                                     std::string reason) override {
        auto reply = OmbryAsync::OneShot<std::optional<AuthError>>::make();
        // The call is recorded before the coroutine suspends, so a test can find and answer it as
        // soon as the unlock has started.
        calls.push_back({policy, reason, reply});
        auto waiting = reply->value();
        const auto error = co_await std::move(waiting);
        if (error) throw *error;
        auto context = std::make_shared<AuthContext>(reason);
        // This extra reference keeps the context alive after the controller lets go, so a test can
        // tell explicit invalidation from destruction.
        handed.push_back(context);
        co_return context;
    }
    OmbryAsync::Awaitable<std::optional<std::vector<std::uint8_t>>> biometryDomainState() override {
        co_return std::nullopt;
    }

    // at() throws for a call that was never made, including the wrapped index that calls.size() -
    // 1 gives on an empty list.
    void succeed(std::size_t call) { calls.at(call).reply->resolve(std::nullopt); }
    void fail(std::size_t call, AuthError error) { calls.at(call).reply->resolve(error); }

    std::vector<Call> calls;
    std::vector<std::shared_ptr<AuthContext>> handed;
};

// A store in memory whose saves can be made to fail.
class MemorySettingsStore final : public AppLockSettingsStore {
  public:
    OmbryAsync::Awaitable<std::optional<AppLockSettings>> load() override { co_return stored; }
    OmbryAsync::Awaitable<void> save(AppLockSettings settings) override {
        // Counted before the failure check, so failed saves are included, while stored keeps its
        // old value when the save throws.
        ++saves;
        if (failSaves) throw std::runtime_error("the save failed");
        stored = settings;
        co_return;
    }
    std::optional<AppLockSettings> stored;
    bool failSaves = false;
    int saves = 0;
};

// Values are passed on unchecked, so tests can also build invalid settings, such as a grace period
// of -1.
inline AppLockSettings lockOn(double grace, std::optional<double> idle = std::nullopt,
                              bool obscureWhenInactive = false) {
    return {true, grace, idle, obscureWhenInactive, AuthPolicy::deviceOwner};
}
inline AppLockSettings lockOff(bool obscureWhenInactive = false) {
    return {false, 0, std::nullopt, obscureWhenInactive, AuthPolicy::deviceOwner};
}

class AppLockFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        // The controller is released first and the loop settled after that, so work it left behind
        // runs while the clock and the store still exist.
        controller.reset();
        loop.settle();
    }

    std::shared_ptr<AppLockController> make(AppLockSettings settings) {
        controller = AppLockController::make(settings, authenticator, store, clock,
                                             loop.context().get_executor());
        return controller;
    }

    // Unlocks through the scripted authenticator's next call, answering it with success.
    void unlockNow() {
        auto started = loop.start(controller->unlock("unlock"));
        authenticator->succeed(authenticator->calls.size() - 1);
        loop.settle();
        ASSERT_TRUE(started.isDone());
        ASSERT_EQ(started.take(), OwnerCheckOutcome::confirmed);
        ASSERT_EQ(controller->state(), State::unlocked);
    }

    // Moving the clock alone runs nothing. Settling afterwards lets timers that are now due do
    // their work; tests use clock->advance() directly when a timer must not have run yet.
    void advance(OmbryAsync::Duration span) {
        clock->advance(span);
        loop.settle();
    }

    // Declared first and so destroyed last, after the objects that may still refer to its
    // executor.
    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<OmbryAsync::VirtualClock> clock = std::make_shared<OmbryAsync::VirtualClock>();
    std::shared_ptr<ScriptedAuthenticator> authenticator = std::make_shared<ScriptedAuthenticator>();
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<AppLockController> controller;
};

}  // namespace VarekSecurity::Testing::AppLock
