#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ai-core/runtime/AILocked.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"

namespace VarekAICore {

// A one-shot, re-armable timer: its action runs once, when an armed span elapses without being
// re-armed or disarmed first. Make it with make(); sleepers hold it only weakly.
// Invariants: the action runs at most once in the timer's life; after disarm() nothing fires;
// a sleeper of an older generation never fires; the action and cancellations run outside the lock.
class DeadlineTimer final : public std::enable_shared_from_this<DeadlineTimer> {
  public:
    static std::shared_ptr<DeadlineTimer> make(
        OmbryAsync::Clock& clock = OmbryAsync::continuousClock());

    void setAction(std::function<void()> action);
    // Starts a new deadline; with no span it only cancels the running one.
    void arm(std::optional<OmbryAsync::Duration> span);
    void disarm();
    bool hasFired() const;

  private:
    struct State {
        OmbryAsync::Task sleeper;
        std::int64_t generation = 0;
        bool fired = false;
        std::function<void()> action;
        bool disarmed = false;
    };
    explicit DeadlineTimer(OmbryAsync::Clock& clock) : clock_(clock) {}
    void fire(std::int64_t generation);
    static OmbryAsync::Awaitable<void> sleep(OmbryAsync::Clock& clock, OmbryAsync::Duration span,
                                             std::weak_ptr<DeadlineTimer> timer,
                                             std::int64_t generation);

    OmbryAsync::Clock& clock_;
    mutable AILocked<State> state_;
};

}  // namespace VarekAICore
