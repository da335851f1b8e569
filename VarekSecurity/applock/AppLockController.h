#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Clock.h"
#include "platform/async/Task.h"
#include "VarekSecurity/applock/AppLockScene.h"
#include "VarekSecurity/applock/AppLockSettings.h"
#include "VarekSecurity/applock/AppLockSettingsStore.h"
#include "VarekSecurity/applock/RelockPolicy.h"
#include "VarekSecurity/auth/Authenticator.h"

namespace VarekSecurity {

// The app lock's clock: the continuous clock (CLOCK_BOOTTIME, counting sleep) for instants and
// the idle timer's sleeps. Tests hand in a virtual clock.
using AppLockClock = OmbryAsync::Clock;
std::shared_ptr<AppLockClock> systemAppLockClock();

// The lock state of the whole application: when it is locked, the owner's authentication that
// unlocks it, relocking after a grace period away, an idle timeout and host-reported events, and
// settings changes guarded by an owner check.
//
// Every operation runs on the controller's executor (the host's main thread); the asynchronous
// ones must be awaited there. The idle timer is a task on that executor holding the controller
// weakly. Invariants: `settings` are always valid; every effective lock() moves the lock
// generation, so an unlock in flight that sees another generation never unlocks; grace and idle
// times are measured on the continuous clock, and the idle time is checked again when the timer
// fires and before fresh activity or a return to the foreground is recorded, so a machine that
// slept past the timeout comes back locked.
class AppLockController final : public std::enable_shared_from_this<AppLockController> {
  public:
    enum class State : std::uint8_t { locked, authenticating, unlocked };
    using Instant = OmbryAsync::Instant;
    using ObserverID = std::uint64_t;

    // Invalid settings put AppLockSettings::lockedDown() in force. The controller starts locked
    // unless the given settings are valid with the lock off; no idle timer runs yet.
    static std::shared_ptr<AppLockController> make(
        AppLockSettings settings, std::shared_ptr<Authenticator> authenticator,
        std::shared_ptr<AppLockSettingsStore> settingsStore,
        std::shared_ptr<AppLockClock> clock = systemAppLockClock(),
        OmbryAsync::Executor executor = OmbryAsync::defaultExecutor());
    // A controller from the store's settings; the defaults are saved first when none are stored.
    // Unreadable, unsaveable or invalid settings put lockedDown in force with settingsUnreadable.
    static OmbryAsync::Awaitable<std::shared_ptr<AppLockController>> load(
        std::shared_ptr<AppLockSettingsStore> store, std::shared_ptr<Authenticator> authenticator,
        std::shared_ptr<AppLockClock> clock, AppLockSettings defaults,
        OmbryAsync::Executor executor = OmbryAsync::defaultExecutor());

    ~AppLockController();
    AppLockController(const AppLockController&) = delete;
    AppLockController& operator=(const AppLockController&) = delete;

    // Observed state: observers hear of every change (only of real changes).
    State state() const { return state_; }
    const AppLockSettings& settings() const { return settings_; }
    AppLockScenePhase scenePhase() const { return scenePhase_; }
    const std::optional<AuthError>& lastFailure() const { return lastFailure_; }
    bool settingsUnreadable() const { return settingsUnreadable_; }

    ObserverID observe(std::function<void()> observer);
    void stopObserving(ObserverID id);

    bool isUnlocked() const { return state_ == State::unlocked; }
    bool isContentAccessible() const { return !settings_.enabled || isUnlocked(); }
    bool shouldObscure(AppLockScenePhase phase) const;
    bool shouldObscure() const { return shouldObscure(scenePhase_); }

    OmbryAsync::Awaitable<OwnerCheckOutcome> unlock(std::string reason);
    void lock();
    void noteActivity();
    void handle(const RelockEvent& event);
    void setScenePhase(AppLockScenePhase phase);
    void resignActive();
    void setPhase(AppLockScenePhase phase, const AppLockSceneID& scene);
    void removeScene(const AppLockSceneID& scene);
    // Applies the change to a copy behind an owner check (deviceOwner whatever the settings
    // say) and saves it; false for every refusal, and then nothing changes.
    OmbryAsync::Awaitable<bool> updateSettings(std::string reason,
                                               std::function<void(AppLockSettings&)> change);

    // For the host and tests: the lock generation and whether an idle timer is running.
    std::int64_t lockGeneration() const { return lockGeneration_; }
    bool hasIdleTimer() const { return static_cast<bool>(idleTask_); }
    std::size_t registeredSceneCount() const { return registeredScenes_.size(); }

  private:
    AppLockController(AppLockSettings settings, std::shared_ptr<Authenticator> authenticator,
                      std::shared_ptr<AppLockSettingsStore> settingsStore,
                      std::shared_ptr<AppLockClock> clock, OmbryAsync::Executor executor);

    template <typename Value>
    void assign(Value& field, Value value);
    void notifyObservers();

    void restartIdleTimer();
    void idleCheck();
    void leaveStep();
    void recomputeScenePhase();
    static OmbryAsync::Awaitable<void> idleTimer(std::weak_ptr<AppLockController> controller,
                                                 std::shared_ptr<AppLockClock> clock,
                                                 Instant deadline);

    State state_ = State::locked;
    AppLockSettings settings_;
    AppLockScenePhase scenePhase_ = AppLockScenePhase::active;
    std::optional<AuthError> lastFailure_;
    bool settingsUnreadable_ = false;

    const std::shared_ptr<Authenticator> authenticator_;
    const std::shared_ptr<AppLockClock> clock_;
    const std::shared_ptr<AppLockSettingsStore> settingsStore_;
    const OmbryAsync::Executor executor_;
    std::optional<Instant> leftForegroundAt_;
    Instant lastActivity_;
    std::int64_t lockGeneration_ = 0;
    OmbryAsync::Task idleTask_;
    bool isUpdatingSettings_ = false;
    std::map<AppLockSceneID, AppLockScenePhase> registeredScenes_;

    ObserverID nextObserver_ = 0;
    std::vector<std::pair<ObserverID, std::function<void()>>> observers_;
};

}  // namespace VarekSecurity
