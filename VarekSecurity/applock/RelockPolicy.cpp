// The relock decision.
#include "VarekSecurity/applock/RelockPolicy.h"

#include <cmath>
#include <limits>

namespace VarekSecurity {

RelockEvent::Duration RelockPolicy::durationOf(double seconds) {
    const double nanoseconds = std::round(seconds * 1e9);
    constexpr auto longest = std::numeric_limits<RelockEvent::Duration::rep>::max();
    if (!(nanoseconds < static_cast<double>(longest))) return RelockEvent::Duration(longest);
    if (nanoseconds <= 0) return RelockEvent::Duration(0);
    return RelockEvent::Duration(static_cast<RelockEvent::Duration::rep>(nanoseconds));
}

bool RelockPolicy::shouldRelock(const RelockEvent& event, const AppLockSettings& settings) {
    if (!settings.enabled) return false;
    if (!settings.isValid()) return true;
    switch (event.kind) {
        case RelockEvent::Kind::leftForeground:
            return !(settings.gracePeriodSeconds > 0);
        case RelockEvent::Kind::systemLocked:
            return true;
        case RelockEvent::Kind::returnedToForeground:
            return event.elapsed >= durationOf(settings.gracePeriodSeconds);
        case RelockEvent::Kind::idle:
            return settings.idleTimeoutSeconds &&
                   event.elapsed >= durationOf(*settings.idleTimeoutSeconds);
    }
    return true;
}

}  // namespace VarekSecurity
