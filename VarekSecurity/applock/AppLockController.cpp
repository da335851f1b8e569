// The app lock controller: states, unlocks, relocking, the idle timer and guarded settings.
#include "VarekSecurity/applock/AppLockController.h"

namespace VarekSecurity {
namespace {

// Clears the flag when the update ends, whichever way.
struct UpdateGuard {
    bool& flag;
    ~UpdateGuard() { flag = false; }
};

}  // namespace

std::shared_ptr<AppLockClock> systemAppLockClock() {
    // The deleter does nothing because the pointer does not own the clock it refers to.
    return std::shared_ptr<AppLockClock>(&OmbryAsync::continuousClock(), [](AppLockClock*) {});
}

AppLockController::AppLockController(AppLockSettings settings,
                                     std::shared_ptr<Authenticator> authenticator,
                                     std::shared_ptr<AppLockSettingsStore> settingsStore,
                                     std::shared_ptr<AppLockClock> clock,
                                     OmbryAsync::Executor executor)
    : settings_(settings.isValid() ? settings : AppLockSettings::lockedDown()),
      authenticator_(std::move(authenticator)),
      clock_(std::move(clock)),
      settingsStore_(std::move(settingsStore)),
      executor_(std::move(executor)),
      lastActivity_(clock_->now()) {
    // Reads the settings as passed in, not settings_: only valid settings with the lock turned off
    // start unlocked. Invalid ones start locked, under the locked-down replacement.
    state_ = settings.isValid() && !settings.enabled ? State::unlocked : State::locked;
}

// unlock(), updateSettings() and the idle timer use shared_from_this() or weak_from_this(), so a
// shared_ptr must own the controller before any of them runs.
std::shared_ptr<AppLockController> AppLockController::make(
    AppLockSettings settings, std::shared_ptr<Authenticator> authenticator,
    std::shared_ptr<AppLockSettingsStore> settingsStore, std::shared_ptr<AppLockClock> clock,
    OmbryAsync::Executor executor) {
    return std::shared_ptr<AppLockController>(
        new AppLockController(settings, std::move(authenticator), std::move(settingsStore),
                              std::move(clock), std::move(executor)));
}

OmbryAsync::Awaitable<std::shared_ptr<AppLockController>> AppLockController::load(
    std::shared_ptr<AppLockSettingsStore> store, std::shared_ptr<Authenticator> authenticator,
    std::shared_ptr<AppLockClock> clock, AppLockSettings defaults, OmbryAsync::Executor executor) {
    std::optional<AppLockSettings> stored;
    bool unreadable = false;
    try {
        auto loading = store->load();
        stored = co_await std::move(loading);
    } catch (...) {
        unreadable = true;
    }
    // The fallback for each failure below: a load or save that throws, or stored settings that are
    // invalid, leaves this choice in place and sets unreadable.
    AppLockSettings chosen = AppLockSettings::lockedDown();
    if (!unreadable && !stored) {
        // The defaults are saved before their validity is judged.
        try {
            auto saving = store->save(defaults);
            co_await std::move(saving);
            chosen = defaults;
        } catch (...) {
            unreadable = true;
        }
    } else if (stored) {
        if (stored->isValid()) {
            chosen = *stored;
        } else {
            unreadable = true;
        }
    }
    auto controller = make(chosen, std::move(authenticator), std::move(store), std::move(clock),
                           std::move(executor));
    controller->settingsUnreadable_ = unreadable;
    co_return controller;
}

// The idle timer holds only a weak pointer, so the controller can be destroyed while the timer
// still sleeps.
AppLockController::~AppLockController() { idleTask_.cancel(); }

// Observers hear of real changes only, and the field already holds the new value when they run.
// They run inside this call and may call back into the controller, so state read before an
// assign() can be out of date after it.
template <typename Value>
void AppLockController::assign(Value& field, Value value) {
    if (field == value) return;
    field = std::move(value);
    notifyObservers();
}

AppLockController::ObserverID AppLockController::observe(std::function<void()> observer) {
    observers_.emplace_back(++nextObserver_, std::move(observer));
    return nextObserver_;
}

void AppLockController::stopObserving(ObserverID id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void AppLockController::notifyObservers() {
    // A copy: an observer may add or remove observers.
    const auto observers = observers_;
    // An observer removed during this round is still called in it; one added waits for the next.
    for (const auto& [id, observer] : observers) observer();
}

bool AppLockController::shouldObscure(AppLockScenePhase phase) const {
    // Comes before the phase checks, so even an active scene stays covered while locked or
    // authenticating.
    if (settings_.enabled && state_ != State::unlocked) return true;
    if (phase == AppLockScenePhase::active) return false;
    if (phase == AppLockScenePhase::background && settings_.enabled) return true;
    return settings_.obscureWhenInactive;
}

OmbryAsync::Awaitable<OwnerCheckOutcome> AppLockController::unlock(std::string reason) {
    // Keeps the controller alive across the awaits below.
    const auto self = shared_from_this();
    const bool cancelledBefore = co_await OmbryAsync::isCancelled();
    if (cancelledBefore || scenePhase_ == AppLockScenePhase::background) {
        co_return OwnerCheckOutcome::canceled;
    }
    if (!settings_.enabled) {
        assign(state_, State::unlocked);
        co_return OwnerCheckOutcome::confirmed;
    }
    // A second call during a prompt gives up at once, so one attempt at a time owns the
    // authenticating state.
    if (state_ == State::authenticating) co_return OwnerCheckOutcome::canceled;
    if (state_ == State::unlocked) co_return OwnerCheckOutcome::confirmed;

    // Taken before the state changes, so that a lock() from an observer or during the prompt makes
    // this attempt stale. If 4 is taken here and lock() moves the counter to 5, even a successful
    // answer ends as canceled and does not unlock.
    const auto generation = lockGeneration_;
    assign(state_, State::authenticating);
    std::shared_ptr<AuthContext> context;
    std::optional<AuthError> failure;
    try {
        auto authenticating = authenticator_->authenticate(settings_.policy, std::move(reason));
        context = co_await std::move(authenticating);
    } catch (const AuthError& error) {
        failure = error;
    } catch (...) {
        // Without this step the state would stay authenticating, and later unlocks would keep
        // returning canceled.
        if (generation == lockGeneration_ && state_ == State::authenticating) {
            assign(state_, State::locked);
        }
        throw;
    }

    if (context) {
        // Only the fact that authentication succeeded matters from here on, so the context is
        // ended at once.
        context->invalidate();
        const bool cancelledAfter = co_await OmbryAsync::isCancelled();
        // The scene, the state or the task may have changed while the prompt was up, so success
        // alone does not unlock.
        if (cancelledAfter || generation != lockGeneration_ || state_ != State::authenticating ||
            scenePhase_ == AppLockScenePhase::background) {
            // After a lock(), the authenticating state may belong to a newer attempt, which this
            // one must not reset.
            if (generation == lockGeneration_ && state_ == State::authenticating) {
                assign(state_, State::locked);
            }
            co_return OwnerCheckOutcome::canceled;
        }
        // Cleared before the state changes, so observers of the unlock do not find an old failure.
        assign(lastFailure_, std::optional<AuthError>());
        assign(state_, State::unlocked);
        if (scenePhase_ != AppLockScenePhase::active) {
            // The grace period runs from this moment.
            if (!leftForegroundAt_) leftForegroundAt_ = clock_->now();
        } else {
            leftForegroundAt_.reset();
            lastActivity_ = clock_->now();
            restartIdleTimer();
        }
        co_return OwnerCheckOutcome::confirmed;
    }

    // A failure from before a lock() is stale and must not replace lastFailure_.
    if (generation != lockGeneration_) co_return OwnerCheckOutcome::canceled;
    if (state_ == State::authenticating) assign(state_, State::locked);
    // Cancellations are not worth showing.
    const auto outcome = outcomeOf(*failure);
    assign(lastFailure_, outcome == OwnerCheckOutcome::canceled ? std::nullopt : failure);
    co_return outcome;
}

// The counter rises even when the state is already locked, and before observers are told, so an
// unlock still in flight cannot take effect afterwards.
void AppLockController::lock() {
    if (!settings_.enabled) return;
    ++lockGeneration_;
    assign(state_, State::locked);
    idleTask_.cancel();
    idleTask_ = {};
}

void AppLockController::noteActivity() {
    // Activity after a sleep past the timeout finds the time gone by before it counts.
    idleCheck();
    lastActivity_ = clock_->now();
    restartIdleTimer();
}

void AppLockController::handle(const RelockEvent& event) {
    if (RelockPolicy::shouldRelock(event, settings_)) lock();
}

void AppLockController::leaveStep() {
    // Keeps the first departure. Unlocked, inactive at 10 s, background at 12 s and active again
    // at 70 s counts as 60 s away, not 58.
    if (!leftForegroundAt_) leftForegroundAt_ = clock_->now();
    if (RelockPolicy::shouldRelock(RelockEvent::leftForeground(), settings_)) lock();
}

void AppLockController::setScenePhase(AppLockScenePhase phase) {
    const auto old = scenePhase_;
    assign(scenePhase_, phase);
    switch (phase) {
        case AppLockScenePhase::inactive:
            // A controller that is authenticating is left alone here: going inactive does not end
            // a pending unlock, while going to the background does.
            if (state_ == State::unlocked) leaveStep();
            break;
        case AppLockScenePhase::background:
            leaveStep();
            // A pending unlock then ends as canceled.
            if (state_ == State::authenticating) lock();
            break;
        case AppLockScenePhase::active:
            if (old != AppLockScenePhase::active && leftForegroundAt_) {
                const auto away = clock_->now() - *leftForegroundAt_;
                // Reset before the event is handled, so the next departure starts a new
                // measurement.
                leftForegroundAt_.reset();
                handle(RelockEvent::returnedToForeground(away));
            }
            if (state_ == State::unlocked) {
                // Must run before lastActivity_ is renewed, or the idle time built up while away
                // would be lost. It may lock, hence the second look at the state.
                idleCheck();
            }
            if (state_ == State::unlocked) {
                lastActivity_ = clock_->now();
                restartIdleTimer();
            }
            break;
    }
}

void AppLockController::resignActive() {
    setScenePhase(AppLockScenePhase::inactive);
    if (state_ == State::unlocked) leaveStep();
}

void AppLockController::setPhase(AppLockScenePhase phase, const AppLockSceneID& scene) {
    registeredScenes_[scene] = phase;
    recomputeScenePhase();
}

void AppLockController::removeScene(const AppLockSceneID& scene) {
    if (registeredScenes_.erase(scene) == 0) return;
    recomputeScenePhase();
}

// The most active scene decides: background with inactive gives inactive, and one active scene
// outweighs the rest. With no scenes left the result is background.
void AppLockController::recomputeScenePhase() {
    auto aggregate = AppLockScenePhase::background;
    for (const auto& [scene, phase] : registeredScenes_) {
        if (phase == AppLockScenePhase::active) {
            aggregate = AppLockScenePhase::active;
            // Without the break, a later inactive scene would overwrite the active result.
            break;
        }
        if (phase == AppLockScenePhase::inactive) aggregate = AppLockScenePhase::inactive;
    }
    // An unchanged phase is skipped because setScenePhase() repeats its steps even then; a second
    // active would count as fresh activity.
    if (aggregate != scenePhase_) setScenePhase(aggregate);
}

// The change is tried on a copy, which must pass validation, the owner check and the save, in that
// order, before it replaces settings_. Any false result leaves the current settings in force.
OmbryAsync::Awaitable<bool> AppLockController::updateSettings(
    std::string reason, std::function<void(AppLockSettings&)> change) {
    const auto self = shared_from_this();
    if (isUpdatingSettings_) co_return false;
    isUpdatingSettings_ = true;
    // Declared after self and so destroyed before it, which means the controller still exists when
    // the flag is cleared, on an exception too.
    const UpdateGuard guard{isUpdatingSettings_};

    auto copy = settings_;
    change(copy);
    if (!copy.isValid()) co_return false;
    // A change with no effect succeeds without a prompt or a save.
    if (copy == settings_) co_return true;

    auto checking = checkOwner(authenticator_, std::move(reason), AuthPolicy::deviceOwner);
    const auto outcome = co_await std::move(checking);
    const bool cancelled = co_await OmbryAsync::isCancelled();
    if (outcome != OwnerCheckOutcome::confirmed || cancelled ||
        scenePhase_ == AppLockScenePhase::background) {
        co_return false;
    }
    if (settingsStore_) {
        bool saved = true;
        try {
            auto saving = settingsStore_->save(copy);
            co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
        // Saving comes before applying, so a failed save does not leave memory ahead of the store.
        if (!saved) co_return false;
    }
    assign(settings_, copy);
    assign(settingsUnreadable_, false);
    if (copy.enabled) {
        // Turning the lock on does not lock an unlocked application.
        if (state_ == State::unlocked) {
            lastActivity_ = clock_->now();
            restartIdleTimer();
        }
    } else {
        // An idle timer still running has no effect now, as lock() returns at once while the lock
        // is disabled.
        assign(state_, State::unlocked);
    }
    co_return true;
}

void AppLockController::restartIdleTimer() {
    // Cancelled before the settings are looked at, so a timeout that was removed or turned off
    // also stops the old timer.
    idleTask_.cancel();
    idleTask_ = {};
    const auto& timeout = settings_.idleTimeoutSeconds;
    if (!settings_.enabled || !timeout || !(*timeout > 0)) return;
    idleTask_ = OmbryAsync::Task::spawn(
        executor_, idleTimer(weak_from_this(), clock_,
                             OmbryAsync::advanced(clock_->now(), RelockPolicy::durationOf(*timeout))));
}

// Takes the clock by shared pointer and the controller by weak pointer, so a sleeping timer keeps
// the clock alive but not the controller.
OmbryAsync::Awaitable<void> AppLockController::idleTimer(
    std::weak_ptr<AppLockController> controller, std::shared_ptr<AppLockClock> clock,
    Instant deadline) {
    try {
        auto sleeping = clock->sleepUntil(deadline);
        co_await std::move(sleeping);
    } catch (const OmbryAsync::CancellationError&) {
        co_return;
    }
    // A cancel can arrive just as the sleep ends, without an exception, so it is checked again.
    const bool cancelled = co_await OmbryAsync::isCancelled();
    if (cancelled) co_return;
    if (const auto self = controller.lock()) self->idleCheck();
}

void AppLockController::idleCheck() {
    if (state_ != State::unlocked) return;
    // Measured afresh from lastActivity_, so the decision rests on the real idle time and not on
    // the timer having fired.
    const auto elapsed = clock_->now() - lastActivity_;
    if (RelockPolicy::shouldRelock(RelockEvent::idle(elapsed), settings_)) lock();
}

}  // namespace VarekSecurity
