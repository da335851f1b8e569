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

// Whether a window manager runs: the root window names a check window that names itself. The
// root's property alone outlives the window manager that set it (one an earlier test ended).
inline bool windowManagerRuns() {
    const auto checkWindow = [](const QStringList& where) {
        const QString shown = runProgram(
            QStringLiteral("xprop"), where + QStringList{QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        const qsizetype at = shown.indexOf(QStringLiteral("window id # "));
        return at < 0 ? QString() : shown.mid(at + 12).trimmed();
    };
    const QString named = checkWindow({QStringLiteral("-root")});
    return !named.isEmpty() && checkWindow({QStringLiteral("-id"), named}) == named;
}

// Up once a window manager runs. On a loaded machine openbox can be slow to start, and one that
// ended before it was up is started again; what it printed is kept for the failure message.
struct WindowManager {
    WindowManager() {
        process.setProcessChannelMode(QProcess::MergedChannels);
        for (int attempt = 0; attempt < 3 && !up; ++attempt) {
            process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            up = spinUntil(
                     [&] {
                         return process.state() == QProcess::NotRunning ||
                                windowManagerRuns();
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
