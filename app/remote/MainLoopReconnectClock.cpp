/*
 * Runs delayed actions as single-shot timers on the application's event loop. Timer and returned
 * handle share one flag, read only when the timer fires: a cancelled timer still runs out, but
 * skips its action.
 */
#include "app/remote/MainLoopReconnectClock.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>

namespace Ombry {

namespace {

class MainLoopClock final : public TermMux::ReconnectClock {
  public:
    Handle schedule(double seconds, std::function<void()> action) override {
        auto cancelled = std::make_shared<bool>(false);
        // Negative delays become 0; 1.5 seconds become 1500 ms.
        const auto delay = std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000));
        QTimer::singleShot(delay, qApp, [cancelled, action = std::move(action)] {
            if (!*cancelled) action();
        });
        return Handle(cancelled);
    }
};

}  // namespace

std::shared_ptr<TermMux::ReconnectClock> mainLoopReconnectClock() {
    return std::make_shared<MainLoopClock>();
}

}  // namespace Ombry
