// Persistent terminals from the Shell menu on a real display: the real session daemon keeping a
// login shell, tickets in a keyring daemon on a private session bus, the Qt windows, chooser and
// alerts. A first instance (a child process) opens a terminal from "New Persistent Terminal" and
// quits; the next one reconnects to the same shell through "Reconnect to a Persistent
// Terminal…" and its chooser. With the keyring locked both rows are disabled and say why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermMux/persistent/PersistentTerminalSystem.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/persistent/PersistentTerminalController.h"
#include "app/persistent/PersistentTerminalDialogs.h"
#include "app/persistent/PersistentTerminalWindow.h"
#include "app/profile/AppValidationProfile.h"
#include "app/tests/support/PersistentTerminalInstance.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Controller = PersistentTerminalController;
using State = TermMux::PersistentTerminalWindowState;

namespace {

constexpr const char* lockedChildSetting = "OMBRY_PERSISTENT_MENU_LOCKED_CHILD";
// The word the first instance keeps in its shell, and the runtime folder its sessions go in
// (the test program's start gives each process a runtime folder of its own); set only in that
// child.
constexpr const char* firstInstanceSetting = "OMBRY_PERSISTENT_MENU_FIRST_INSTANCE";
constexpr const char* firstInstanceRuntimeSetting = "OMBRY_PERSISTENT_MENU_FIRST_RUNTIME";
constexpr const char* titleMark = "persistent-window-title=";

using Instance = Ombry::Testing::PersistentTerminalInstance;
using Ombry::Testing::persistentWindows;

MenuItemState rowState(const std::string& action) {
    return Ombry::Testing::shellRowState(action);
}

bool choose(const std::string& action) {
    return Ombry::Testing::chooseShellRow(action);
}

std::string screen(PersistentTerminalWindow& window) {
    std::string text;
    const auto& engine = *window.model()->session()->engine();
    for (std::int64_t row = 0; row < TermMux::PersistentTerminalSessions::rows; ++row)
        text +=
            engine.screenRowText(row, TermMux::PersistentTerminalSessions::columns, true) + "\n";
    return text;
}

// Typed as keys: a pasted line ending would stay unrun once the shell turned bracketed paste on.
bool typeLine(PersistentTerminalWindow& window, const std::string& line) {
    auto& engine = *window.model()->session()->engine();
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    return engine.insertText(line) && engine.send(enter);
}

// The window's picture once it differs from the one before (the frame is drawn after the engine
// has the text), kept under the name.
void keepPictureAfter(PersistentTerminalWindow& window, const QImage& before, const char* name) {
    QImage picture;
    spinUntil([&] {
        picture = Ombry::Testing::onScreen(&window);
        return picture != before;
    }, std::chrono::seconds(5));
    Ombry::Testing::keepPicture(picture, name);
}

// The process listening on the first session socket under the folder (found through the
// socket's inode in the kernel's table and the processes' descriptors), or -1.
pid_t listenerUnder(const std::filesystem::path& folder) {
    std::string socketPath;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied))
        if (entry.path().filename() == "session.sock") socketPath = entry.path().string();
    if (socketPath.empty()) return -1;
    // "Num RefCount Protocol Flags Type St Inode Path": the listening one (flag 0x10000); the
    // path, which may hold spaces, is the rest of the line.
    std::ifstream table("/proc/net/unix");
    std::string line, inode;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, node;
        if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> node)) continue;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (path == socketPath && (std::stoul(flags, nullptr, 16) & 0x10000) != 0) inode = node;
    }
    if (inode.empty()) return -1;
    const std::string link = "socket:[" + inode + "]";
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        const auto name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", error)) {
            std::error_code ignored;
            if (std::filesystem::read_symlink(fd.path(), ignored) == link) return std::stoi(name);
        }
    }
    return -1;
}

bool ready(PersistentTerminalWindow& window) {
    return window.status() == QString::fromUtf8(State::readyText);
}

// Answers the modal windows the controller opens: the chooser picks the session with the title
// and reconnects; an alert is noted and dismissed (so a failure never hangs the test).
struct ModalAnswerer {
    explicit ModalAnswerer(QString title, QString button = QStringLiteral("Reconnect"))
        : title(std::move(title)), button(std::move(button)) {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }
    void answer() {
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (!each->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(each)) {
                alerts.push_back(box->text());
                box->accept();
            } else if (auto* dialog = qobject_cast<QDialog*>(each)) {
                auto* sessions = dialog->findChild<QComboBox*>();
                if (!sessions) continue;
                chooserTitles.clear();
                for (int index = 0; index < sessions->count(); ++index)
                    chooserTitles.push_back(sessions->itemText(index));
                const int index = sessions->findText(title);
                if (index < 0) {
                    dialog->reject();
                    continue;
                }
                sessions->setCurrentIndex(index);
                for (auto* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == this->button) button->click();
            }
        }
    }
    QString title;
    QString button;  // the chooser's button to press
    QTimer timer;
    QStringList alerts;
    QStringList chooserTitles;
};

struct PersistentTerminalMenuDisplayTest : ::testing::Test {
    void SetUp() override {
        OmbryKeychain::Testing::TestKeyring::shared();
        Ombry::Testing::qtApp();
        // The first instance runs in the sessions folder of the test that started it.
        if (const auto shared = OmbryKeychain::Testing::childSetting(firstInstanceRuntimeSetting);
            !shared.empty()) {
            ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
            return;
        }
        // Sessions in a runtime folder of the test's own.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous = old;
        ::chmod(runtime.path().toUtf8().constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
    }
    void TearDown() override {
        if (!OmbryKeychain::Testing::childSetting(firstInstanceSetting).empty()) return;
        if (previous)
            ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    QTemporaryDir runtime;
    std::optional<std::string> previous;
};

// The first instance, a child process: opens a persistent terminal from the Shell menu, keeps
// a word in its shell and prints it, names the window on standard output and quits. As a quit of
// the application, the process ends with the window open and its connection to the daemon
// ends with it; the daemon keeps the shell.
void openPrintAndQuit(const std::string& word) {
    Instance first;
    const auto state = rowState("openNew:");
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.title, QString::fromUtf8(Controller::newTitle));
    ModalAnswerer answerer({});
    ASSERT_TRUE(choose("openNew:"));
    ASSERT_TRUE(spinUntil([&] { return persistentWindows().size() == 1; }, std::chrono::seconds(20)))
        << answerer.alerts.join('|').toStdString();
    PersistentTerminalWindow* window = persistentWindows().front();
    ASSERT_TRUE(spinUntil([&] { return ready(*window); }, std::chrono::seconds(20)))
        << window->status().toStdString();
    const QImage before = Ombry::Testing::onScreen(window);
    ASSERT_TRUE(typeLine(*window, "KEPT=" + word + "; echo \"seen-$KEPT\""));
    ASSERT_TRUE(spinUntil([&] { return screen(*window).find("seen-" + word) != std::string::npos; }))
        << screen(*window);
    keepPictureAfter(*window, before, "persistent-terminal-before-quit");
    EXPECT_TRUE(answerer.alerts.isEmpty()) << answerer.alerts.join('|').toStdString();
    if (::testing::Test::HasFailure()) return;
    std::printf("%s%s\n", titleMark, window->windowTitle().toStdString().c_str());
    std::fflush(stdout);
    ::_exit(0);
}

TEST_F(PersistentTerminalMenuDisplayTest, ATerminalOutlivesAQuitAndTheNextStartReconnectsToIt) {
    const auto childWord = OmbryKeychain::Testing::childSetting(firstInstanceSetting);
    if (!childWord.empty()) return openPrintAndQuit(childWord);

    const std::string word = "PERSISTED-" + std::to_string(::getpid());
    const auto run = OmbryKeychain::Testing::runSelf(
        "PersistentTerminalMenuDisplayTest.ATerminalOutlivesAQuitAndTheNextStartReconnectsToIt",
        {{firstInstanceSetting, word}, {firstInstanceRuntimeSetting, runtime.path().toStdString()}},
        true);
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const auto mark = run.output.find(titleMark);
    ASSERT_NE(mark, std::string::npos) << run.output << run.errors;
    const auto titleStart = mark + std::strlen(titleMark);
    const QString title =
        QString::fromStdString(run.output.substr(titleStart, run.output.find('\n', titleStart) - titleStart));

    // The next start. The daemon may still be letting the ended client go and refuse (the
    // attach fails, or the connection closes before it is ready): then the reconnect is tried
    // again.
    Instance second;
    ModalAnswerer answerer(title);
    PersistentTerminalWindow* window = nullptr;
    QStringList refusals;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(rowState("reconnect:").enabled);
        answerer.alerts.clear();
        ASSERT_TRUE(choose("reconnect:"));
        ASSERT_TRUE(spinUntil([&] { return !second.controller.busy(); }));
        ASSERT_TRUE(answerer.chooserTitles.contains(title))
            << title.toStdString() << " in " << answerer.chooserTitles.join('|').toStdString();
        if (!answerer.alerts.isEmpty()) {
            refusals += answerer.alerts;
            Ombry::Testing::spinFor(std::chrono::milliseconds(50));
            continue;
        }
        ASSERT_EQ(persistentWindows().size(), 1u);
        PersistentTerminalWindow* reconnected = persistentWindows().front();
        ASSERT_TRUE(spinUntil([&] { return ready(*reconnected) || reconnected->model()->state().ended(); },
                              std::chrono::seconds(20)));
        if (ready(*reconnected)) {
            window = reconnected;
        } else {
            reconnected->close();
            ASSERT_TRUE(spinUntil([&] { return second.controller.windowCount() == 0; }));
        }
    }
    ASSERT_TRUE(window) << "never reconnected: " << refusals.join('|').toStdString();
    EXPECT_EQ(window->windowTitle(), title);
    // The daemon keeps no output while no client is attached: the shell itself shows that it
    // is the one the first instance used, with the word it kept, and runs the new line.
    const QImage before = Ombry::Testing::onScreen(window);
    ASSERT_TRUE(typeLine(*window, "echo \"again-$KEPT-$((20 + 22))\""));
    ASSERT_TRUE(spinUntil([&] { return screen(*window).find("again-" + word + "-42") != std::string::npos; }))
        << screen(*window);
    keepPictureAfter(*window, before, "persistent-terminal-reconnected");

    // The shell's exit ends the session and removes its ticket; it is no longer offered.
    ASSERT_TRUE(typeLine(*window, "exit"));
    ASSERT_TRUE(spinUntil([&] {
        return window->model()->state().ended() && !window->model()->state().ticketRemovalPending();
    })) << window->status().toStdString();
    EXPECT_EQ(window->status(), QString::fromUtf8(State::exitedText));
    window->close();
    ASSERT_TRUE(spinUntil([&] { return second.controller.windowCount() == 0; }));
    answerer.chooserTitles.clear();
    answerer.alerts.clear();
    ASSERT_TRUE(choose("reconnect:"));
    ASSERT_TRUE(spinUntil([&] { return !second.controller.busy(); }));
    EXPECT_FALSE(answerer.chooserTitles.contains(title));
}

// The session daemon killed under an open window: the window says plainly that the session
// ended and offers Close; the chooser then marks the session ended and will not reconnect to
// it, and Forget Ended Session removes it at once, the socket the killed daemon left included.
TEST_F(PersistentTerminalMenuDisplayTest, AKilledDaemonEndsItsSessionWhichIsThenForgotten) {
    Instance instance;
    ModalAnswerer opened({});
    ASSERT_TRUE(choose("openNew:"));
    ASSERT_TRUE(spinUntil([&] { return persistentWindows().size() == 1; }, std::chrono::seconds(20)))
        << opened.alerts.join('|').toStdString();
    PersistentTerminalWindow* window = persistentWindows().front();
    ASSERT_TRUE(spinUntil([&] { return ready(*window); }, std::chrono::seconds(20)))
        << window->status().toStdString();
    const QString title = window->windowTitle();
    const std::filesystem::path runtimeFolder = runtime.path().toStdString();
    const pid_t daemon = listenerUnder(runtimeFolder);
    ASSERT_GT(daemon, 0);
    EXPECT_FALSE(window->closeButton()->isVisible());

    ASSERT_EQ(::kill(daemon, SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return window->status() == QString::fromUtf8(State::daemonStoppedText); },
                          std::chrono::seconds(10)))
        << window->status().toStdString();
    EXPECT_TRUE(window->closeButton()->isVisible());
    EXPECT_EQ(window->closeButton()->text(), QStringLiteral("Close"));
    // The ended bar is the one notice: no toast beside it about an exit status it could not
    // verify (the view's notices come a quarter second after the failure, so this waits longer).
    const QLabel* notice = window->surface()->noticeLabel();
    EXPECT_FALSE(spinUntil([&] { return notice->isVisible(); }, std::chrono::seconds(2)))
        << notice->text().toStdString();
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(window), "persistent-terminal-daemon-killed");
    window->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return instance.controller.windowCount() == 0; }));
    EXPECT_TRUE(opened.alerts.isEmpty()) << opened.alerts.join('|').toStdString();
    opened.timer.stop();  // the choosers below are answered by their own

    const QString endedTitle = QString::fromUtf8(Controller::endedTitleFormat).arg(title);
    {
        ModalAnswerer answerer(endedTitle);
        ASSERT_TRUE(choose("reconnect:"));
        ASSERT_TRUE(spinUntil([&] { return !instance.controller.busy(); }));
        EXPECT_TRUE(answerer.chooserTitles.contains(endedTitle)) << answerer.chooserTitles.join('|').toStdString();
        EXPECT_EQ(answerer.alerts, QStringList{QString::fromUtf8(Controller::endedSessionText)});
        EXPECT_TRUE(persistentWindows().empty());
    }
    {
        ModalAnswerer answerer(endedTitle, QStringLiteral("Forget Ended Session"));
        ASSERT_TRUE(choose("reconnect:"));
        ASSERT_TRUE(spinUntil([&] { return !instance.controller.busy(); }));
        EXPECT_TRUE(answerer.alerts.isEmpty()) << answerer.alerts.join('|').toStdString();
    }
    ModalAnswerer answerer(endedTitle);
    ASSERT_TRUE(choose("reconnect:"));
    ASSERT_TRUE(spinUntil([&] { return !instance.controller.busy(); }));
    EXPECT_FALSE(answerer.chooserTitles.contains(endedTitle));
    EXPECT_FALSE(answerer.chooserTitles.contains(title));
    bool socketLeft = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtimeFolder))
        socketLeft = socketLeft || entry.path().filename() == "session.sock";
    EXPECT_FALSE(socketLeft);
}

// A process keeps its first connection to the bus and a locked test keyring stays locked, so
// the locked case runs in a child of its own with a keyring of its own.
TEST_F(PersistentTerminalMenuDisplayTest, ALockedKeyringDisablesBothRowsAndSaysWhy) {
    if (OmbryKeychain::Testing::childSetting(lockedChildSetting).empty()) {
        const auto run = OmbryKeychain::Testing::runSelf(
            "PersistentTerminalMenuDisplayTest.ALockedKeyringDisablesBothRowsAndSaysWhy",
            {{lockedChildSetting, "1"}}, false);
        EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }
    OmbryKeychain::Testing::TestKeyring::shared().lock();
    Instance instance;
    const QString reason =
        QStringLiteral(" (") + QString::fromUtf8(Controller::noKeyringReason) + QStringLiteral(")");
    for (const auto& [action, title] : {std::pair{"openNew:", Controller::newTitle},
                                        std::pair{"reconnect:", Controller::reconnectTitle}}) {
        const auto state = rowState(action);
        EXPECT_FALSE(state.enabled) << action;
        EXPECT_EQ(state.title, QString::fromUtf8(title) + reason) << action;
    }
}

}  // namespace
