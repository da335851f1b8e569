// openbox on the test's X server, as a desktop has a window manager, and the X tools the
// display tests drive it with.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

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

// Up once the root window names a running window manager. On a loaded machine openbox can be
// slow to start, and one that ended before it was up is started again; what it printed is kept
// for the failure message.
struct WindowManager {
    WindowManager() {
        process.setProcessChannelMode(QProcess::MergedChannels);
        for (int attempt = 0; attempt < 3 && !up; ++attempt) {
            process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            up = spinUntil(
                     [&] {
                         return process.state() == QProcess::NotRunning ||
                                runProgram(QStringLiteral("xprop"),
                                           {QStringLiteral("-root"),
                                            QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                    .contains(QStringLiteral("window id"));
                     },
                     std::chrono::seconds(60)) &&
                 process.state() != QProcess::NotRunning;
            log += QString::fromUtf8(process.readAll()).toStdString();
            if (!up) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    ~WindowManager() {
        process.terminate();
        process.waitForFinished(5000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    QProcess process;
    bool up = false;
    std::string log;  // what openbox printed while starting
};

}  // namespace Ombry::Testing
