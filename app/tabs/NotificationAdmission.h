// A token bucket for a pane's notifications and bells: at most `burst` at once, one token back
// every `interval` seconds, and no more than `maximumPending` admitted events outstanding until
// their delivery returns them. Safe from any thread.
#pragma once

#include <algorithm>
#include <cstddef>

#include "base/Locked.h"

namespace Ombry {

class NotificationAdmission {
  public:
    NotificationAdmission(int burst, double interval, int maximumPending)
        : burst_(burst),
          interval_(interval),
          maximumPending_(maximumPending),
          state_(State{double(burst), 0, -1}) {}

    // A permit at the given uptime (seconds), or false when the event must be dropped.
    bool admit(double now) {
        return state_.withLock([&](State& s) {
            if (s.last >= 0)
                s.tokens = std::min<double>(burst_, s.tokens + (now - s.last) / interval_);
            s.last = now;
            if (s.tokens < 1 || s.pending >= maximumPending_) return false;
            s.tokens -= 1;
            ++s.pending;
            return true;
        });
    }
    // An admitted event was delivered (or dropped after admission).
    void release() {
        state_.withLock([](State& s) { s.pending = std::max(0, s.pending - 1); });
    }

  private:
    struct State {
        double tokens;
        int pending;
        double last;
    };
    const int burst_;
    const double interval_;
    const int maximumPending_;
    OmbryBase::Locked<State> state_;
};

}  // namespace Ombry
