// Timers on the main thread for editor recovery: the scheduler's quiet time and the readiness
// polls. The system's counts on CLOCK_BOOTTIME (time asleep counts); tests drive a manual one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace Ombry {

class EditorRecoveryClock {
  public:
    using Duration = std::chrono::nanoseconds;
    using Timer = std::uint64_t;

    virtual ~EditorRecoveryClock() = default;
    // Runs work on the main thread once span has passed, never before; the timer cancels it.
    virtual Timer after(Duration span, std::function<void()> work) = 0;
    // Drops a timer that has not fired; nothing for one that fired or is unknown.
    virtual void cancel(Timer timer) = 0;

    // A system clock: a CLOCK_BOOTTIME timerfd per timer, watched by the Qt event loop; going,
    // it cancels the timers it holds. The recovery service keeps the editor windows' one.
    static std::unique_ptr<EditorRecoveryClock> boottime();
};

// A clock that moves only when a test advances it; due work runs in deadline order, work of
// equal deadlines in the order it was set.
class ManualRecoveryClock final : public EditorRecoveryClock {
  public:
    Timer after(Duration span, std::function<void()> work) override;
    void cancel(Timer timer) override;
    // Moves time forward by span, running everything that falls due on the way.
    void advance(Duration span);
    // Runs what is due now (zero-length timers) without moving.
    void settle() { advance(Duration::zero()); }
    Duration now() const { return now_; }
    std::size_t waitingTimers() const { return timers_.size(); }

  private:
    Duration now_{0};
    Timer next_ = 0;
    std::map<std::pair<Duration, Timer>, std::function<void()>> timers_;
};

}  // namespace Ombry
