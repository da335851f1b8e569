// A token bucket for one source of notifications (a pane's notifications and bells): at most
// `burst` at once, one token back every `interval` seconds, and no more than `maximumPending`
// permits held at a time. A permit frees its place when it is destroyed, however long it
// outlives the caller or the bucket. Safe from any thread.
//
// Invariants: 0 <= tokens <= burst; 0 <= pending <= maximumPending; the recorded time never
// moves backwards; each permit releases exactly once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/Locked.h"

namespace OmbryLibrary {

class NotificationAdmission {
  public:
    // Holds one place among the pending notifications until it is destroyed. Move-only.
    class Permit {
      public:
        explicit Permit(std::function<void()> release) : release_(std::move(release)) {}
        Permit(Permit&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
        Permit& operator=(Permit&& other) noexcept {
            if (this != &other) {
                runRelease();
                release_ = std::exchange(other.release_, nullptr);
            }
            return *this;
        }
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit() { runRelease(); }

      private:
        void runRelease() {
            if (auto release = std::exchange(release_, nullptr)) release();
        }
        std::function<void()> release_;
    };

    // Stops the program unless burst >= 1, maximumPending >= 1 and the interval is finite and
    // above zero. The bucket starts full.
    NotificationAdmission(int burst, double interval, int maximumPending);

    // A permit at the given steady-clock time in seconds, or none: no token left, too many
    // permits held, or a time that is not finite.
    std::optional<Permit> admit(double now);

    // Permits currently held.
    int pending() const;

  private:
    struct State {
        double tokens = 0;
        std::optional<double> time;
        int pending = 0;
    };
    const int burst_;
    const double interval_;
    const int maximumPending_;
    // Shared with the permits, which may outlive the bucket.
    std::shared_ptr<OmbryCommon::Locked<State>> state_;
};

}  // namespace OmbryLibrary
