// A reconnect clock the test moves by hand: scheduled actions run, in due order, only when
// advance() passes their time.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "TermMux/workspace/ReconnectClock.h"

namespace TermMux::Testing {

class ManualReconnectClock final : public TermMux::ReconnectClock {
  public:
    Handle schedule(double seconds, std::function<void()> action) override {
        auto cancelled = std::make_shared<bool>(false);
        scheduled_.push_back({now_ + seconds, order_++, cancelled, std::move(action)});
        return Handle(cancelled);
    }
    // Runs every action due by now + seconds (also those scheduled meanwhile).
    void advance(double seconds) {
        const double until = now_ + seconds;
        for (;;) {
            auto next = std::min_element(
                scheduled_.begin(), scheduled_.end(), [](const Entry& a, const Entry& b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (next == scheduled_.end() || next->due > until) break;
            Entry entry = std::move(*next);
            scheduled_.erase(next);
            now_ = std::max(now_, entry.due);
            if (!*entry.cancelled) entry.action();
        }
        now_ = until;
    }
    // Actions still to run (not cancelled).
    std::size_t waiting() const {
        return std::count_if(scheduled_.begin(), scheduled_.end(),
                             [](const Entry& e) { return !*e.cancelled; });
    }
    double now() const { return now_; }

  private:
    struct Entry {
        double due;
        long order;
        std::shared_ptr<bool> cancelled;
        std::function<void()> action;
    };
    std::vector<Entry> scheduled_;
    double now_ = 0;
    long order_ = 0;
};

}  // namespace TermMux::Testing
