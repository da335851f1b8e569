// The QApplication of a test program, made on first use; offscreen unless a platform is set.
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/tests/support/ProgramFolder.h"

namespace Ombry::Testing {

// A private configuration folder, data folder and desktop configuration folder for the test
// program, so no user setting leaks in and no test writes the user's libraries or settings.
inline void isolateConfiguration() {
    static const bool done = [] {
        if (const auto folder = makeProgramFolder("ombry-test-config")) {
            ::setenv("OMBRY_CONFIG", (*folder / "ombry.toml").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (*folder / "data").c_str(), 1);
            // Qt keeps the file dialog's last folder there: one test's folder must not become
            // the next test's starting folder.
            ::setenv("XDG_CONFIG_HOME", (*folder / "config").c_str(), 1);
        }
        return true;
    }();
    (void)done;
}

inline QApplication& qtApp() {
    isolateConfiguration();
    static int argc = 1;
    static char name[] = "OmbryApp_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until the condition holds or the time is up; answers the condition.
inline bool spinUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void spinFor(std::chrono::milliseconds time) {
    spinUntil([] { return false; }, time);
}

}  // namespace Ombry::Testing
