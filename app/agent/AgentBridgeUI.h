// What the agent bridge's share and proposal grants ask of the world around them: the monotonic
// clock, timers on the main thread, and the questions put to the user (application-modal alerts
// run with exec(), sheets opened window-modal on their window). The bridge is made with one and
// hands it to its grants; each member defaults to the desktop's, so tests run a manual clock and
// answer the questions. Main thread only.
#pragma once

#include <QMessageBox>
#include <chrono>
#include <functional>

namespace Ombry {

class TabbedWindow;

struct AgentBridgeUI {
    using Clock = std::chrono::steady_clock;
    using Work = std::function<void()>;

    // The desktop's behaviours, each member's default.
    static Clock::time_point monotonicNow();
    static void afterOnMainThread(std::chrono::seconds after, Work work);
    static QAbstractButton* runApplicationModal(QMessageBox& alert);
    static void showWindowSheet(TabbedWindow& window, QMessageBox* alert);

    std::function<Clock::time_point()> now = monotonicNow;
    // Runs the work on the main thread after the whole seconds.
    std::function<void(std::chrono::seconds, Work)> schedule = afterOnMainThread;
    // Runs the alert application-modal and answers the button clicked (null when none was).
    std::function<QAbstractButton*(QMessageBox&)> runModal = runApplicationModal;
    // Attaches the heap-made alert as the window's sheet and opens it; the alert is deleted and
    // detached when it finishes.
    std::function<void(TabbedWindow&, QMessageBox*)> showSheet = showWindowSheet;
};

}  // namespace Ombry
