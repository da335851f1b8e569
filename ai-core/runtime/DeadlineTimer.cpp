/*
 * Runs an action after a delay by spawning a sleeper task that calls back through fire. Each arm
 * bumps a generation number under the lock, and fire accepts only the sleeper carrying the current
 * one, because a cancellation can come too late for a sleeper that has already woken.
 */
#include "ai-core/runtime/DeadlineTimer.h"

namespace VarekAICore {

std::shared_ptr<DeadlineTimer> DeadlineTimer::make(OmbryAsync::Clock& clock) {
    return std::shared_ptr<DeadlineTimer>(new DeadlineTimer(clock));
}

void DeadlineTimer::setAction(std::function<void()> action) {
    state_.withLock([&](State& state) { std::swap(state.action, action); });
    // The old action is released here, after unlocking.
}

void DeadlineTimer::arm(std::optional<OmbryAsync::Duration> span) {
    auto [generation, old] = state_.withLock([](State& state) {
        ++state.generation;
        return std::pair(state.generation, std::exchange(state.sleeper, OmbryAsync::Task()));
    });
    old.cancel();
    if (!span) return;
    auto sleeper = OmbryAsync::Task::spawn(sleep(clock_, *span, weak_from_this(), generation));
    // Another arm or a disarm may have run while the lock was free for spawning, so the new
    // sleeper is stored only if it is still current.
    bool kept = state_.withLock([&](State& state) {
        if (state.generation != generation || state.disarmed) return false;
        state.sleeper = sleeper;
        return true;
    });
    if (!kept) sleeper.cancel();
}

void DeadlineTimer::disarm() {
    auto sleeper = state_.withLock([](State& state) {
        // This flag is never cleared, so a later arm spawns a sleeper and cancels it at once.
        state.disarmed = true;
        return std::exchange(state.sleeper, OmbryAsync::Task());
    });
    sleeper.cancel();
}

bool DeadlineTimer::hasFired() const {
    return state_.withLock([](State& state) { return state.fired; });
}

void DeadlineTimer::fire(std::int64_t generation) {
    auto action = state_.withLock([&](State& state) -> std::function<void()> {
        if (generation != state.generation || state.disarmed || state.fired) return nullptr;
        // Set even when no action is stored, so the timer is spent either way.
        state.fired = true;
        return state.action;
    });
    if (action) action();
}

OmbryAsync::Awaitable<void> DeadlineTimer::sleep(OmbryAsync::Clock& clock,
                                                 OmbryAsync::Duration span,
                                                 std::weak_ptr<DeadlineTimer> timer,
                                                 std::int64_t generation) {
    try {
        auto sleeping = clock.sleepFor(span);
        co_await std::move(sleeping);
    } catch (const OmbryAsync::CancellationError&) {
        co_return;
    }
    if (auto alive = timer.lock()) alive->fire(generation);
}

}  // namespace VarekAICore
