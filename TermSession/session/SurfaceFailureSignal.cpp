#include "TermSession/session/SurfaceFailureSignal.h"

namespace TermSession {

std::shared_ptr<SurfaceFailureSignal> SurfaceFailureSignal::create(Schedule schedule, Deliver deliver) {
    return std::make_shared<SurfaceFailureSignal>(std::move(schedule), std::move(deliver));
}

SurfaceFailureSignal::SurfaceFailureSignal(Schedule schedule, Deliver deliver)
    : schedule_(std::move(schedule)), deliver_(std::move(deliver)) {}

void SurfaceFailureSignal::noteInputRejected() { note(SurfaceFailures::inputRejected()); }

void SurfaceFailureSignal::noteExitObservationFailed() {
    note(SurfaceFailures::exitObservationFailed());
}

void SurfaceFailureSignal::note(SurfaceFailures failure) {
    const bool first = state_.withLock([&](State& state) {
        state.failures.insert(failure);
        return !std::exchange(state.scheduled, true);
    });
    if (first && schedule_) {
        schedule_([weak = weak_from_this()] {
            if (const auto signal = weak.lock()) signal->deliver();
        });
    }
}

void SurfaceFailureSignal::deliver() {
    const SurfaceFailures taken = state_.withLock([](State& state) {
        state.scheduled = false;
        return std::exchange(state.failures, SurfaceFailures{});
    });
    if (deliver_) deliver_(taken);
}

}  // namespace TermSession
