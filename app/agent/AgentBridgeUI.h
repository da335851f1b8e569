// What the agent bridge's share and proposal grants ask of the world around them: the monotonic
// clock, timers on the main thread, and the questions put to the user (application-modal alerts
// run with exec(), sheets opened window-modal on their window). Each is replaceable, so tests
// run a manual clock and answer the questions. Main thread only.
#pragma once

#include <QMessageBox>
#include <chrono>
#include <functional>

namespace Ombry {

class TabbedWindow;

struct AgentBridgeUI {
    using Clock = std::chrono::steady_clock;
    using Work = std::function<void()>;

    static std::function<Clock::time_point()>& now();
    // Runs the work on the main thread after the whole seconds.
    static std::function<void(std::chrono::seconds, Work)>& schedule();
    // Runs the alert application-modal and answers the button clicked (null when none was).
    static std::function<QAbstractButton*(QMessageBox&)>& runModal();
    // Attaches the heap-made alert as the window's sheet and opens it; the alert is deleted and
    // detached when it finishes.
    static std::function<void(TabbedWindow&, QMessageBox*)>& showSheet();
};

}  // namespace Ombry
