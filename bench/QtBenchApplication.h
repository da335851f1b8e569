// The one Qt application of a benchmark program, and a bounded spin of its event loop.
#pragma once

#include <QApplication>

#include <chrono>

namespace OmbryBench {

// Made on first use by whichever benchmark runs first, as the program makes its own: every GL
// context shares one (a pane's renderer draws into the shared context's framebuffers, and
// without it every pane's view fails with "OpenGL is unavailable").
inline QApplication& application() {
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "ombry-bench";
        static char* argv[] = {name, nullptr};
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }();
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
