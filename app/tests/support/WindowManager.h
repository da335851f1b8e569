// openbox on the test's X server, as a desktop has a window manager, and the X tools the
// display tests drive it with.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

// Runs a program to its end; its standard output.
inline QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

struct WindowManager {
    WindowManager() {
        process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        up = spinUntil([] {
            return runProgram(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        });
    }
    ~WindowManager() {
        process.terminate();
        process.waitForFinished(5000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    QProcess process;
    bool up = false;
};

}  // namespace Ombry::Testing
