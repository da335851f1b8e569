// Ctrl+Shift+Q with a persistent terminal open ends the application at once, as Ombry ▸ Quit
// Ombry does: the real session daemon keeps the login shell, tickets go in a keyring daemon on a
// private session bus, and the application runs its own event loop in a child process. Pressed
// twice, from the persistent terminal's window with an ordinary terminal window open too, the
// key leaves no process behind and asks nothing (a persistent window asks only when the person
// closes it).
#include <gtest/gtest.h>

#include "app/tests/support/PersistentTerminalInstance.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "TermMux/persistent/PersistentTerminalWindowState.h"
#include "app/tests/support/MenuBarApplication.h"
#include "app/tests/support/QtApp.h"
#include "app/window/TerminalWindow.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using State = TermMux::PersistentTerminalWindowState;

namespace {

constexpr const char* quitChildSetting = "OMBRY_QUIT_PERSISTENT_CHILD_RUNTIME";
constexpr const char* quitMark = "event-loop-ended questions=";
constexpr auto quitLimit = std::chrono::seconds(60);

// Whether the process has ended (gone, or a zombie its parent has not collected yet).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

// The child: the application with its first terminal window and a persistent terminal, then
// its own event loop; Quit's key, twice, from the persistent window. It prints how many
// questions were open when the loop ended.
void openAndQuitByKey() {
    Ombry::Testing::MenuBarApplication application;
    application.launch();
    Ombry::Testing::PersistentTerminalInstance persistent;
    ASSERT_TRUE(Ombry::Testing::chooseShellRow("openNew:"));
    ASSERT_TRUE(spinUntil([] { return Ombry::Testing::persistentWindows().size() == 1; },
                          std::chrono::seconds(20)));
    PersistentTerminalWindow* window = Ombry::Testing::persistentWindows().front();
    ASSERT_TRUE(spinUntil([&] { return window->status() == QString::fromUtf8(State::readyText); },
                          std::chrono::seconds(20)))
        << window->status().toStdString();
    window->activateWindow();
    window->raise();
    ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }));
    // The shell ends by itself soon after: the daemon that keeps it goes with it.
    Ombry::Testing::xdotool({"type", "--clearmodifiers", "sleep 5; exit"});
    Ombry::Testing::xdotool({"key", "--clearmodifiers", "Return"});
    ASSERT_EQ(application.delegate.windows().size(), 1u);

    int questions = 0;
    QTimer::singleShot(0, [] {
        Ombry::Testing::xdotool({"key", "--clearmodifiers", "ctrl+shift+q", "ctrl+shift+q"});
    });
    // A question left open when the loop ends would have been asked.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
        for (QWidget* each : QApplication::topLevelWidgets())
            if (each->isVisible() && qobject_cast<QMessageBox*>(each)) ++questions;
    });
    // A key that does not quit is caught here: the loop ends with another status, no mark.
    QTimer::singleShot(std::chrono::seconds(30), [] { QCoreApplication::exit(3); });
    const int status = QApplication::exec();
    // The window manager this child started goes with it.
    application.manager.process.terminate();
    application.manager.process.waitForFinished(5000);
    if (status == 0) std::printf("%s%d\n", quitMark, questions);
    std::fflush(stdout);
    std::_Exit(status);
}

}  // namespace

TEST(QuitWithPersistentTerminalDisplayTest, QuitKeyEndsTheProcessWithAPersistentTerminalOpen) {
    OmbryKeychain::Testing::TestKeyring::shared();
    Ombry::Testing::qtApp();
    if (const auto runtime = OmbryKeychain::Testing::childSetting(quitChildSetting); !runtime.empty()) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        return openAndQuitByKey();
    }
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ::chmod(runtime.path().toUtf8().constData(), 0700);
    auto child = OmbryKeychain::Testing::startSelf(
        "QuitWithPersistentTerminalDisplayTest.QuitKeyEndsTheProcessWithAPersistentTerminalOpen",
        {{quitChildSetting, runtime.path().toStdString()}}, true);
    const auto deadline = std::chrono::steady_clock::now() + quitLimit;
    while (!ended(child.pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool endedInTime = ended(child.pid);
    if (!endedInTime) ::kill(child.pid, SIGKILL);
    const auto run = OmbryKeychain::Testing::finish(child);
    ASSERT_TRUE(endedInTime) << "the application outlived Quit\n" << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find(std::string(quitMark) + "0"), std::string::npos)
        << run.output << run.errors;
}
