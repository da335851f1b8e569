// "Connect to SMB Server…" from the Remote menu against a real SMB server: smbd on loopback at a
// port of its own, GIO's virtual file system daemon on a private session bus, and the
// application's own address dialog, credentials dialog, alerts and mount. The share is mounted,
// a new tab opens in its folder and reads its file there; a refusing server's error reaches the
// user as an alert, and nothing hangs.
//
// GIO picks its virtual file system once per process, from the session bus the process starts
// with: each case runs in a child process of its own, started with the private bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SambaShare.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/VirtualFileSystemBus.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
using OmbryKeychain::Testing::childSetting;
using Testing::spinUntil;

namespace {

namespace SMB = OmbryLibrary::SMBMount;

// What the child is told: the address to type, the answers to give to the server's questions
// ("user:password" each, "cancel" to cancel; separated by "|"), and the share's FUSE folder.
constexpr const char* addressSetting = "OMBRY_SMB_TEST_ADDRESS";
constexpr const char* answersSetting = "OMBRY_SMB_TEST_ANSWERS";
constexpr const char* fuseSetting = "OMBRY_SMB_TEST_FUSE_FOLDER";
// Lines the child prints for its parent.
constexpr const char* questionMark = "smb-question=";
constexpr const char* alertMark = "smb-alert=";
constexpr const char* outcomeMark = "smb-outcome=";

// Answers the modal windows of the SMB action as a person would: the address dialog gets the
// address and "Connect", each credentials dialog the next answer and OK (or Cancel), and an
// alert is noted and dismissed.
struct DialogAnswerer {
    DialogAnswerer(QString address, QStringList answers)
        : address(std::move(address)), answers(std::move(answers)) {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }

    static QLineEdit* fieldLabelled(QDialog* dialog, const QString& label) {
        for (auto* each : dialog->findChildren<QLabel*>())
            if (each->text() == label) return qobject_cast<QLineEdit*>(each->buddy());
        return nullptr;
    }

    void answer() {
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (!each->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(each)) {
                alerts << box->text() + QStringLiteral(" | ") + box->informativeText();
                box->accept();
                continue;
            }
            auto* dialog = qobject_cast<QDialog*>(each);
            if (!dialog) continue;
            if (QLineEdit* password = fieldLabelled(dialog, QStringLiteral("Password"))) {
                QStringList texts;
                for (auto* label : dialog->findChildren<QLabel*>())
                    texts << label->text().simplified();
                questions << texts.join(QStringLiteral(" / "));
                const QString given =
                    answers.isEmpty() ? QStringLiteral("cancel") : answers.takeFirst();
                if (given == QStringLiteral("cancel")) {
                    dialog->reject();
                    continue;
                }
                if (QLineEdit* user = fieldLabelled(dialog, QStringLiteral("Name")))
                    user->setText(given.section(QLatin1Char(':'), 0, 0));
                password->setText(given.section(QLatin1Char(':'), 1));
                dialog->accept();
            } else if (auto* field = dialog->findChild<QLineEdit*>();
                       field && field->placeholderText() == QStringLiteral("smb://server/share")) {
                field->setText(address);
                for (auto* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Connect")) button->click();
            }
        }
    }

    QString address;
    QStringList answers;
    QTimer timer;
    QStringList questions;
    QStringList alerts;
};

// The child's side: the Remote menu's row with the application's own panel, dialogs and mount.
// The mount is only watched on its way back, so that the test knows when it has ended.
TEST(SMBMountDisplayChild, InChildConnectsFromTheRemoteMenu) {
    const std::string address = childSetting(addressSetting);
    if (address.empty()) GTEST_SKIP() << "runs as a child of the SMBMountDisplayTest tests";
    Testing::qtApp();
    QTemporaryDir home;
    const std::string homeFolder = home.path().toStdString();
    Ombry::Testing::useLaunchedPanes(
        [homeFolder] { return Testing::integratedBashContext(homeFolder); },
        Testing::surfaceViews());
    OmbryDefaults::UserDefaults defaults{std::filesystem::path(homeFolder) / "defaults.json"};
    auto seams = RemoteSettingsPanel::machineSeams();
    seams.model.defaults = &defaults;
    std::optional<std::string> outcome;
    seams.mount = [mount = seams.mount, &outcome](const SMB::Address& given, auto completion) {
        mount(given, [&outcome, completion](std::optional<std::string> folder,
                                            std::optional<SMB::Failure> failure) {
            outcome = folder ? "mounted " + *folder : std::string("failed ") + failure->what();
            completion(folder, failure);
        });
    };
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    TerminalWindowOpening opening{Ombry::Testing::testTabServices(),
                                  Ombry::Testing::testWorkspace()};
    RemoteSettingsPanel panel{openPanes, opening, seams};
    MenuRegistrations registered(MenuDispatcher::shared());
    registered.add(RemoteSettingsPanel::menuTargetName, panel);

    const QString answers = QString::fromStdString(childSetting(answersSetting));
    DialogAnswerer answerer(QString::fromStdString(address),
                            answers.isEmpty() ? QStringList() : answers.split(QLatin1Char('|')));
    const auto row = MainMenu::make(false)->findAction(RemoteSettingsPanel::connectSMBAction);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(MenuDispatcher::shared().send(*row, nullptr));
    // The alert of a failure is shown after the mount's end is known: wait for both.
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)))
        << answerer.questions.join('\n').toStdString();
    spinUntil([&] {
        return outcome->starts_with("mounted") || !answerer.alerts.isEmpty() ||
               outcome->find(SMB::Failure::cancelled().what()) != std::string::npos;
    });
    for (const auto& question : answerer.questions)
        std::printf("%s%s\n", questionMark, question.toStdString().c_str());
    for (const auto& alert : answerer.alerts)
        std::printf("%s%s\n", alertMark, alert.toStdString().c_str());
    std::printf("%s%s\n", outcomeMark, outcome->c_str());
    EXPECT_EQ(defaults.string(SMB::lastAddressKey), address);

    if (outcome->starts_with("mounted")) {
        const std::string folder = outcome->substr(std::string("mounted ").size());
        EXPECT_TRUE(folder.starts_with(childSetting(fuseSetting) + "/")) << folder;
        // The new tab's shell starts in the share and reads its file there.
        ASSERT_EQ(Ombry::Testing::allTerminalWindows().size(), 1);
        TerminalWindow* window = Ombry::Testing::allTerminalWindows().front();
        PaneView* pane = window->content()->focused();
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
        EXPECT_EQ(window->inheritedDirectory(), folder);
        Testing::sessionOf(pane).sendText("cat " + std::string(Testing::SambaShare::fileName) +
                                          "; echo read-$?\r");
        EXPECT_TRUE(
            spinUntil([&] { return Testing::viewportShows(pane, Testing::SambaShare::fileText); },
                      std::chrono::seconds(30)))
            << Testing::viewportOf(pane);
        EXPECT_TRUE(spinUntil([&] { return Testing::viewportShows(pane, "read-0"); }));
        // The engine has the text before the next frame shows it: keep the picture once drawn.
        const QImage undrawn = Testing::onScreen(window->tabGroup());
        spinUntil([&] { return Testing::onScreen(window->tabGroup()) != undrawn; },
                  std::chrono::seconds(5));
        Testing::keepPicture(Testing::onScreen(window->tabGroup()), "smb-share-tab");
    } else {
        EXPECT_TRUE(Ombry::Testing::allTerminalWindows().isEmpty());
    }
    for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
    Testing::spinFor(std::chrono::milliseconds(50));
}

struct SMBMountDisplayTest : ::testing::Test {
    // One child run; the lines it printed under the mark.
    struct Run {
        OmbryKeychain::Testing::ChildRun child;
        std::vector<std::string> lines(const char* mark) const {
            std::vector<std::string> found;
            std::istringstream text(child.output);
            for (std::string line; std::getline(text, line);)
                if (line.starts_with(mark)) found.push_back(line.substr(std::strlen(mark)));
            return found;
        }
    };

    Run connect(const std::string& address, const std::string& answers) {
        Run run;
        run.child = OmbryKeychain::Testing::runSelf(
            "SMBMountDisplayChild.InChildConnectsFromTheRemoteMenu",
            {{"DBUS_SESSION_BUS_ADDRESS", vfs.address().toStdString()},
             {"XDG_RUNTIME_DIR", vfs.runtimeFolder().toStdString()},
             {addressSetting, address},
             {answersSetting, answers},
             {fuseSetting, vfs.fuseFolder().toStdString()}},
            false);
        EXPECT_EQ(run.child.exitStatus, 0) << run.child.output << run.child.errors;
        EXPECT_NE(run.child.output.find("[  PASSED  ] 1 test"), std::string::npos)
            << run.child.output;
        return run;
    }

    std::string rightAnswer() const {
        return Testing::SambaShare::user().toStdString() + ":" + Testing::SambaShare::password;
    }

    Testing::SambaShare samba;
    Testing::VirtualFileSystemBus vfs;
};

// The server asks for credentials through the application's dialog; the share is mounted in
// the FUSE folder, the tab opens and reads it there; the share is then unmounted.
TEST_F(SMBMountDisplayTest, TheShareIsMountedAndItsTabReadsItsFile) {
    Testing::qtApp();
    const Run run = connect(samba.address(), rightAnswer());
    const auto questions = run.lines(questionMark);
    ASSERT_EQ(questions.size(), 1u) << run.child.output;
    // The server's own question names the share.
    EXPECT_NE(questions[0].find(Testing::SambaShare::shareName), std::string::npos) << questions[0];
    EXPECT_TRUE(run.lines(alertMark).empty()) << run.child.output;
    const auto outcome = run.lines(outcomeMark);
    ASSERT_EQ(outcome.size(), 1u) << run.child.output;
    ASSERT_TRUE(outcome[0].starts_with("mounted ")) << outcome[0];
    const std::string folder = outcome[0].substr(std::string("mounted ").size());
    const std::string file = folder + "/" + Testing::SambaShare::fileName;

    // The mount outlives the application (nothing is unmounted for the user).
    std::ifstream stream(file);
    std::string text;
    std::getline(stream, text);
    EXPECT_EQ(text, Testing::SambaShare::fileText);
    EXPECT_EQ(vfs.gio({QStringLiteral("mount"), QStringLiteral("-u"),
                       QString::fromStdString(samba.address())}),
              0);
    EXPECT_TRUE(spinUntil([&] { return !std::filesystem::exists(file); }));
}

// A server that refuses: its error reaches the user as an alert (or, when the user cancels the
// questions, nothing at all), no tab opens and nothing hangs.
TEST_F(SMBMountDisplayTest, ARefusingServerIsReportedAndNothingHangs) {
    Testing::qtApp();
    const std::string host = "Could not connect to 127.0.0.1 | ";
    struct Case {
        const char* name;
        std::string address;
        std::string answers;
        std::size_t questions;
        std::vector<std::string> alerts;
        std::string outcome;
    };
    const std::string wrong = Testing::SambaShare::user().toStdString() + ":not-the-password";
    const std::string closedPort =
        "smb://127.0.0.1:" + std::to_string(Testing::freeLoopbackPort()) + "/docs";
    const std::vector<Case> cases = {
        // A wrong password is asked again; closing the question cancels, silently.
        {"wrong password, then cancelled",
         samba.address(),
         wrong + "|cancel",
         2,
         {},
         std::string("failed ") + SMB::Failure::cancelled().what()},
        // GIO reports a missing share and a server that cannot be reached alike, as a plain
        // failure (its code 0); only the second fails before any question.
        {"no such share",
         samba.address("nothing"),
         rightAnswer(),
         1,
         {host + SMB::Failure::failed(0).what()},
         std::string("failed ") + SMB::Failure::failed(0).what()},
        {"nothing listens",
         closedPort,
         rightAnswer(),
         0,
         {host + SMB::Failure::failed(0).what()},
         std::string("failed ") + SMB::Failure::failed(0).what()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const Run run = connect(each.address, each.answers);
        EXPECT_EQ(run.lines(questionMark).size(), each.questions) << run.child.output;
        EXPECT_EQ(run.lines(alertMark), each.alerts) << run.child.output;
        EXPECT_EQ(run.lines(outcomeMark), std::vector<std::string>{each.outcome})
            << run.child.output;
    }
}

}  // namespace
