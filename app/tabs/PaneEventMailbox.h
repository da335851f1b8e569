// A pane's host events on their way to the main thread: posted in order from the session's
// queue with the privacy stamp and admission permit they were raised under, drained in that
// order by one scheduled delivery. Safe from any thread.
#pragma once

#include <optional>
#include <vector>

#include "app/pane/PaneSession.h"
#include "base/Locked.h"

namespace Ombry {

struct PaneEventMessage {
    PaneHostEvent event;
    SessionPrivacyStamp stamp;
    bool permitted = false;  // a notification or bell admitted by the pane's admission
};

class PaneEventMailbox {
  public:
    // Answers true when the caller must schedule a delivery (none is pending).
    bool post(PaneEventMessage message) {
        return state_.withLock([&](State& s) {
            s.pending.push_back(std::move(message));
            if (s.scheduled) return false;
            s.scheduled = true;
            return true;
        });
    }
    // Everything pending, in posting order; a later post schedules a new delivery.
    std::vector<PaneEventMessage> drain() {
        return state_.withLock([](State& s) {
            s.scheduled = false;
            return std::exchange(s.pending, {});
        });
    }

  private:
    struct State {
        std::vector<PaneEventMessage> pending;
        bool scheduled = false;
    };
    OmbryBase::Locked<State> state_;
};

}  // namespace Ombry
