#pragma once

#include "platform/async/Async.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace OmbryAsync {

// The continuous clock: monotonic, and counting while the machine sleeps.
struct ContinuousTime {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ContinuousTime>;
    static constexpr bool is_steady = true;
};

using Duration = std::chrono::nanoseconds;
using Instant = ContinuousTime::time_point;

// instant + span, held at the ends of the range instead of overflowing.
Instant advanced(Instant instant, Duration span);

// A source of continuous time and of sleeps on it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Returns once the clock has reached the deadline, never before. Fails with
    // CancellationError when the calling task is cancelled before or while it sleeps.
    virtual Awaitable<void> sleepUntil(Instant deadline) = 0;

    Awaitable<void> sleepFor(Duration span) { return sleepUntil(advanced(now(), span)); }
};

// The system's continuous clock (CLOCK_BOOTTIME); its sleeps wait on a timerfd.
Clock& continuousClock();

}  // namespace OmbryAsync
