// The token bucket's admissions and the permits' release.
#include "OmbryLibrary/policy/NotificationAdmission.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace OmbryLibrary {

// The bucket starts with burst tokens and no recorded time, so the first admission has nothing to
// refill.
NotificationAdmission::NotificationAdmission(int burst, double interval, int maximumPending)
    : burst_(burst),
      interval_(interval),
      maximumPending_(maximumPending),
      state_(std::make_shared<OmbryCommon::Locked<State>>(State{double(burst), std::nullopt, 0})) {
    if (burst < 1 || maximumPending < 1 || !std::isfinite(interval) || interval <= 0) {
        std::fputs("NotificationAdmission: burst, interval and maximum pending must be positive\n",
                   stderr);
        std::abort();
    }
}

std::optional<NotificationAdmission::Permit> NotificationAdmission::admit(double now) {
    // An infinite time, once recorded, would stop every later refill.
    if (!std::isfinite(now)) return std::nullopt;
    const bool admitted = state_->withLock([&](State& s) {
        if (s.time) {
            // With burst 3 and interval 2, 0.5 tokens become 2 after three seconds; a clock that
            // steps back adds nothing.
            s.tokens =
                std::min<double>(burst_, s.tokens + std::max(now - *s.time, 0.0) / interval_);
            now = std::max(now, *s.time);
        }
        // Recorded even when the answer is a refusal, because the refill up to this time is
        // already credited and must not count twice.
        s.time = now;
        if (s.pending >= maximumPending_ || s.tokens < 1) return false;
        s.tokens -= 1;
        ++s.pending;
        return true;
    });
    if (!admitted) return std::nullopt;
    // The permit holds its own reference to the state. Releasing it frees a pending place but
    // returns no token.
    return Permit([state = state_] { state->withLock([](State& s) { --s.pending; }); });
}

int NotificationAdmission::pending() const {
    return state_->withLock([](const State& s) { return s.pending; });
}

}  // namespace OmbryLibrary
