/*
 * Hands one slot from flight to flight. A run claims the slot through acquire, and it is cleared
 * by release after a success or by watch once the operation task has ended, whichever comes first.
 * Both compare flight IDs under the lock, so a late clean-up leaves a newer flight alone.
 */
#include "ai-core/runtime/AISingleFlight.h"

#include <atomic>

namespace VarekAICore {

using OmbryAsync::Awaitable;

const AISingleFlight::Policy AISingleFlight::Policy::rejectWhileBusy{"reject-while-busy"};
const AISingleFlight::Policy AISingleFlight::Policy::cancelPrevious{"cancel-previous"};

AISingleFlight::AISingleFlight(Policy policy, OmbryAsync::Duration handoverTimeout,
                               OmbryAsync::Clock& clock)
    : state_(std::make_shared<State>(std::move(policy), handoverTimeout, clock)) {}

bool AISingleFlight::isBusy() const {
    return state_->active.withLock([](auto& active) { return active.has_value(); });
}

void AISingleFlight::release(std::uint64_t flightID) {
    state_->active.withLock([&](auto& active) {
        if (active && active->id == flightID) active.reset();
    });
}

std::uint64_t AISingleFlight::nextFlightID() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// The weak pointer lets the State go away while the operation is still running; there is then no
// slot left to clear.
Awaitable<void> AISingleFlight::watch(OmbryAsync::Task operation, std::weak_ptr<State> weakState,
                                      std::uint64_t flightID) {
    auto ending = operation.finished();
    co_await std::move(ending);
    if (auto state = weakState.lock()) {
        state->active.withLock([&](auto& active) {
            if (active && active->id == flightID) active.reset();
        });
    }
}

Awaitable<void> AISingleFlight::acquire(std::function<Flight()> claim) {
    auto state = state_;
    // Fixed before the loop so that retries share one budget: with a 5 s hand-over and 3 s spent
    // on one flight, the next wait gets 2 s.
    const auto deadline = OmbryAsync::advanced(state->clock.now(), state->handoverTimeout);
    for (;;) {
        bool cancelled = co_await OmbryAsync::isCancelled();
        // Finding the slot free and claiming it happen under one lock, so no other caller can
        // take it in between.
        auto current = state->active.withLock([&](auto& active) -> std::optional<Flight> {
            if (active) return active;
            if (!cancelled) active = claim();
            return std::nullopt;
        });
        if (!current) {
            if (cancelled) throw OmbryAsync::CancellationError();
            co_return;
        }
        if (state->policy != Policy::cancelPrevious) throw AIError::busy();
        current->operation.cancel();
        auto remaining = deadline - state->clock.now();
        if (remaining <= OmbryAsync::Duration::zero()) throw AIError::busy();
        // Waits on the watcher rather than the operation, because the watcher ends after the slot
        // has been cleared. The loop then looks again, since another newcomer may have claimed it
        // first.
        auto watcher = current->watcher;
        try {
            auto waiting = AIDeadline::run<void>(
                remaining, [watcher] { return watcher.finishedUnlessCancelled(); }, state->clock);
            co_await std::move(waiting);
        } catch (const AIError& error) {
            if (error.kind() == AIError::Kind::timeout) throw AIError::busy();
            throw;
        }
        co_await OmbryAsync::checkCancellation();
    }
}

}  // namespace VarekAICore
