// The Qt application of the benchmarks that drive views, and a bounded spin of its event loop.
#pragma once

#include <QApplication>

#include <chrono>

namespace OmbryBench {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "ombry-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until the condition holds; false when the limit passed first.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

}  // namespace OmbryBench
