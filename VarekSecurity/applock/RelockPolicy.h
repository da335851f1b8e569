#pragma once

#include <chrono>
#include <cstdint>

#include "VarekSecurity/applock/AppLockSettings.h"

namespace VarekSecurity {

// An event after which the application may have to lock again. Durations are in nanoseconds,
// the resolution of the continuous clock here.
struct RelockEvent {
    enum class Kind : std::uint8_t { leftForeground, returnedToForeground, systemLocked, idle };
    using Duration = std::chrono::nanoseconds;

    Kind kind = Kind::leftForeground;
    // The time away (returnedToForeground) or since the last activity (idle); zero otherwise.
    Duration elapsed{0};

    static RelockEvent leftForeground() { return {Kind::leftForeground, Duration(0)}; }
    static RelockEvent returnedToForeground(Duration away) {
        return {Kind::returnedToForeground, away};
    }
    static RelockEvent systemLocked() { return {Kind::systemLocked, Duration(0)}; }
    static RelockEvent idle(Duration elapsed) { return {Kind::idle, elapsed}; }

    bool operator==(const RelockEvent&) const = default;
};

// The relock decision, a pure function of an event and the settings. First matching rule: lock
// off, never; invalid settings, always; leaving with no grace; a system lock; returning after the
// grace period; idle for the idle timeout. Reaching a threshold exactly counts.
struct RelockPolicy {
    static bool shouldRelock(const RelockEvent& event, const AppLockSettings& settings);
    // A seconds value as a duration, rounded to the clock's resolution and held in its range.
    static RelockEvent::Duration durationOf(double seconds);
};

}  // namespace VarekSecurity
