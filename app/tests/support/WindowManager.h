// openbox on the test's X server, as a desktop has a window manager, and the X tools the
// display tests drive it with.
#pragma once

#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <optional>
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

// Whether the window manager takes a window shown now: a probe window gets its WM_STATE. openbox
// names its check window as soon as it owns the screen, but drops the map requests that reach it
// before its start-up is over: a window shown then stays unmapped, never managed. So the probe
// asks again until it is taken.
inline bool managesNewWindows(std::chrono::milliseconds limit) {
    constexpr std::chrono::milliseconds answerTime(500);
    qtApp();  // a fixture may start the window manager before its own setup makes the application
    QWindow probe;
    probe.setGeometry(0, 0, 1, 1);
    const auto managed = [&] {
        return runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"),
                                                    QString::number(probe.winId()),
                                                    QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("WM_STATE(WM_STATE)"));
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        probe.show();
        if (spinUntil(managed, answerTime)) return true;
        probe.hide();
    }
    return false;
}

// Where the X server has the top-left corner of a top-level window's contents; none when it
// cannot tell.
inline std::optional<QPoint> serverPosition(const QWidget& window) {
    const QString shown = runProgram(QStringLiteral("xwininfo"),
                                     {QStringLiteral("-id"), QString::number(window.winId())});
    static const QRegularExpression corner(
        QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)\\s*Absolute upper-left Y:\\s*(-?\\d+)"));
    const auto match = corner.match(shown);
    if (!match.hasMatch()) return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

// The window is where Qt has it, so that a point Qt maps to the screen is where the pointer
// lands: Qt learns the window manager's placement from events that can come after the focus.
inline bool placedWhereQtHasIt(const QWidget& window) {
    return serverPosition(window) == window.mapToGlobal(QPoint(0, 0));
}

// Up once a window manager runs and manages the windows shown from then on. On a loaded machine openbox can be slow to start, and one that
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
                 process.state() != QProcess::NotRunning &&
                 managesNewWindows(std::chrono::seconds(60));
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
