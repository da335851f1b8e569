// The Remote & Security window offscreen (its sections, the switches' dependency, the agent's
// status lines, kept as pictures) and the SMB action's address check, memory and alerts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/remote/RemoteConnector.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/settings/RemoteSettingsView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/testing/TestKeyring.h"

using Ombry::RemoteConnector;
using Ombry::RemoteSettingsModel;
using Ombry::RemoteSettingsPanel;
using Ombry::RemoteSettingsView;
using Ombry::Testing::keepPicture;
using Ombry::Testing::qtApp;
using Ombry::Testing::spinUntil;
using OmbryLibrary::SSHAgentSetting;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using OmbryLibrary::Testing::writeScript;
namespace SMB = OmbryLibrary::SMBMount;

namespace {

class RemoteSettingsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qtApp();
        writeScript(folder.path / "ssh-add", "echo \"keys of ${SSH_AUTH_SOCK:-no agent}\"\n");
        auto& seams = panel.seams();
        seams.model.defaults = &defaults;
        seams.model.home = folder.path.string();
        seams.model.sshAdd = (folder.path / "ssh-add").string();
        seams.model.environment = [] { return RemoteSettingsModel::Environment{}; };
        seams.alert = [this](const QString& message, const QString& informative) {
            alerts.push_back(message.toStdString() + " | " + informative.toStdString());
        };
    }
    void TearDown() override {
        if (auto* window = panel.window()) window->close();
        spinUntil([this] { return panel.window() == nullptr; });
    }

    QWidget* shownWindow() {
        panel.show();
        QWidget* window = panel.window();
        EXPECT_NE(window, nullptr);
        return window;
    }
    RemoteSettingsView* view() {
        return panel.window()->findChild<RemoteSettingsView*>();
    }
    std::string status() { return view()->agentStatus()->text().toStdString(); }

    TemporaryFolder folder{"ombry-remote-panel"};
    OmbryDefaults::UserDefaults defaults{folder.path / "defaults.json"};
    std::vector<std::string> alerts;
    Ombry::TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    Ombry::TerminalWindowOpening opening{Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace()};
    RemoteSettingsPanel panel{openPanes, opening};
};

// The sections Linux has; those of features it lacks (Touch ID for sudo, Secure Enclave keys)
// are left out rather than shown greyed.
TEST_F(RemoteSettingsPanelTest, WindowHoldsTheSectionsLinuxHasAndAFreshModelEachOpening) {
    QWidget* window = shownWindow();
    EXPECT_EQ(window->windowTitle(), "Remote & Security");
    std::vector<std::string> headers;
    for (auto* box : window->findChildren<QGroupBox*>())
        headers.push_back(box->title().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"SSH agent", "Remote shells"}));
    for (auto* label : window->findChildren<QLabel*>())
        EXPECT_NE(label->text(), "Not available on this system");
    // The first refresh checks the agent.
    ASSERT_TRUE(spinUntil([&] { return view()->agentKeysText()->isVisibleTo(window); }));
    EXPECT_EQ(view()->agentKeysText()->text(), "keys of no agent");
    keepPicture(window->grab().toImage(), "remote-settings-window");

    RemoteSettingsModel* first = panel.model();
    panel.show();  // open: to the front, same model
    EXPECT_EQ(panel.model(), first);
    window->close();
    ASSERT_TRUE(spinUntil([this] { return panel.window() == nullptr; }));
    EXPECT_EQ(panel.model(), nullptr);

    defaults.set(RemoteConnector::wrapTypedSSHKey, true);
    shownWindow();
    EXPECT_TRUE(panel.model()->wrapTypedSSH());  // read afresh
}

TEST_F(RemoteSettingsPanelTest, IntegrationSwitchGreysOutTheTypedSSHSwitch) {
    defaults.set(RemoteConnector::wrapTypedSSHKey, true);
    QWidget* window = shownWindow();
    QCheckBox* integration = view()->integrationSwitch();
    QCheckBox* wrap = view()->wrapTypedSSHSwitch();
    EXPECT_TRUE(integration->isChecked());
    EXPECT_TRUE(wrap->isEnabled());
    EXPECT_FALSE(defaults.boolean(RemoteConnector::shellIntegrationKey).has_value());

    integration->click();
    EXPECT_FALSE(wrap->isEnabled());
    EXPECT_TRUE(wrap->isChecked());  // keeps its value
    EXPECT_EQ(defaults.boolean(RemoteConnector::shellIntegrationKey), false);
    EXPECT_EQ(defaults.boolean(RemoteConnector::wrapTypedSSHKey), true);
    keepPicture(window->grab().toImage(), "remote-settings-integration-off");

    integration->click();
    wrap->click();
    EXPECT_EQ(defaults.boolean(RemoteConnector::shellIntegrationKey), true);
    EXPECT_EQ(defaults.boolean(RemoteConnector::wrapTypedSSHKey), false);
}

TEST_F(RemoteSettingsPanelTest, AgentChoicesShowTheirStatusLines) {
    writeFile(folder.path / "plain.file", "not a socket");
    QWidget* window = shownWindow();
    QComboBox* picker = view()->agentPicker();
    QLineEdit* socket = view()->socketField();
    EXPECT_EQ(status(), "Socket: none (no agent)");
    EXPECT_FALSE(socket->isVisibleTo(window));

    picker->setCurrentIndex(picker->findText("Custom socket"));
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_TRUE(socket->isVisibleTo(window));
    EXPECT_EQ(socket->placeholderText(), "/path/to/agent.sock");
    EXPECT_EQ(defaults.string(SSHAgentSetting::sourceKey), "custom");

    const std::string plain = (folder.path / "plain.file").string();
    const std::string missing = (folder.path / "missing.sock").string();
    const struct {
        std::string typed;
        std::string status;
        const char* picture;
    } cases[] = {
        {"agent.sock", "Enter an absolute path", "remote-settings-relative-path"},
        {missing, "No socket at " + missing, "remote-settings-missing-socket"},
        {plain, plain + " is not a socket", "remote-settings-not-a-socket"},
    };
    for (const auto& entry : cases) {
        socket->clear();
        QTest::keyClicks(socket, QString::fromStdString(entry.typed));
        EXPECT_EQ(status(), entry.status);
        EXPECT_EQ(defaults.string(SSHAgentSetting::pathKey), entry.typed);
        // Each change checks the agent again: the typed path reaches ssh-add only when absolute.
        const std::string expected =
            "keys of " + (entry.typed.front() == '/' ? entry.typed : std::string("no agent"));
        ASSERT_TRUE(spinUntil([&] {
            return view()->agentKeysText()->text().toStdString() == expected;
        })) << view()->agentKeysText()->text().toStdString();
        keepPicture(window->grab().toImage(), entry.picture);
    }
    socket->clear();
    QTest::keyClick(socket, Qt::Key_A);
    QTest::keyClick(socket, Qt::Key_Backspace);
    EXPECT_FALSE(defaults.object(SSHAgentSetting::pathKey).has_value());

    picker->setCurrentIndex(picker->findText("Corsalis"));
    Q_EMIT picker->activated(picker->currentIndex());
    const std::string corsalis = SSHAgentSetting::corsalisSocketPath(folder.path.string());
    EXPECT_EQ(status(), "No socket at " + corsalis);
    ASSERT_TRUE(spinUntil([&] { return !view()->agentKeysText()->isVisibleTo(window); }));
    keepPicture(window->grab().toImage(), "remote-settings-corsalis");
}

TEST_F(RemoteSettingsPanelTest, SMBAddressIsCheckedRememberedAndItsFailuresShown) {
    auto& seams = panel.seams();
    std::vector<std::string> offered;
    std::optional<QString> answer;
    seams.askAddress = [&](const QString& last) {
        offered.push_back(last.toStdString());
        return answer;
    };
    std::vector<std::string> mounted;
    std::optional<SMB::Failure> failure;
    seams.mount = [&](const SMB::Address& address, auto completion) {
        mounted.push_back(address.text);
        completion(std::nullopt, failure);
    };

    answer = std::nullopt;  // Cancel
    panel.connectSMB();
    answer = "smb://alice:secret@server/share";
    panel.connectSMB();
    EXPECT_TRUE(mounted.empty());
    EXPECT_EQ(alerts, (std::vector<std::string>{
                          "Enter a server address like smb://server/share (no password in the "
                          "address). | "}));
    EXPECT_FALSE(defaults.string(SMB::lastAddressKey).has_value());

    alerts.clear();
    answer = " server/share ";
    failure = SMB::Failure::failed(2);
    panel.connectSMB();
    failure = SMB::Failure::cancelled();
    panel.connectSMB();
    EXPECT_EQ(mounted, (std::vector<std::string>{"smb://server/share", "smb://server/share"}));
    EXPECT_EQ(defaults.string(SMB::lastAddressKey), "smb://server/share");
    EXPECT_EQ(offered, (std::vector<std::string>{"", "", "", "smb://server/share"}));
    EXPECT_EQ(alerts,
              (std::vector<std::string>{
                  "Could not connect to server | The share could not be mounted (error 2)."}));
}

// The real mount with GIO's local file system only, as without GVfs or a session bus.
// GIO reads GIO_USE_VFS once, when the process first uses it: the test runs in a child of its own
// that has it from the start (set later, in a process where an earlier test used GIO, the mount
// would go to the real virtual file system and wait for a password for ever).
TEST_F(RemoteSettingsPanelTest, InChildSMBWithoutTheVirtualFileSystemSaysWhatIsMissing) {
    if (OmbryKeychain::Testing::childSetting("OMBRY_SMB_WITHOUT_VFS_CHILD").empty())
        GTEST_SKIP() << "runs as a child of "
                        "RemoteSettingsPanelTest.SMBWithoutTheVirtualFileSystemSaysWhatIsMissing";
    auto& seams = panel.seams();
    seams.askAddress = [](const QString&) { return std::optional<QString>("nas/share"); };
    panel.connectSMB();
    ASSERT_TRUE(spinUntil([&] { return !alerts.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(alerts.front(),
              "Could not connect to nas | " + std::string(SMB::Failure::unavailable().what()));
    EXPECT_NE(alerts.front().find("gvfs-backends and gvfs-fuse"), std::string::npos);
}

TEST_F(RemoteSettingsPanelTest, SMBWithoutTheVirtualFileSystemSaysWhatIsMissing) {
    const auto run = OmbryKeychain::Testing::runSelf(
        "RemoteSettingsPanelTest.InChildSMBWithoutTheVirtualFileSystemSaysWhatIsMissing",
        {{"OMBRY_SMB_WITHOUT_VFS_CHILD", "1"}, {"GIO_USE_VFS", "local"}}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// The Remote menu's two items reach the panel through its named target.
TEST_F(RemoteSettingsPanelTest, RemoteMenuItemsReachThePanel) {
    auto& dispatcher = Ombry::MenuDispatcher::shared();
    Ombry::MenuRegistrations registered(dispatcher);
    registered.add(RemoteSettingsPanel::menuTargetName, panel);
    Ombry::MenuItem show;
    show.action = RemoteSettingsPanel::showAction;
    show.target = RemoteSettingsPanel::menuTargetName;
    Ombry::MenuItem connect = show;
    connect.action = RemoteSettingsPanel::connectSMBAction;
    EXPECT_TRUE(dispatcher.hasHandler(show));
    EXPECT_TRUE(dispatcher.hasHandler(connect));

    ASSERT_TRUE(dispatcher.send(show, nullptr));
    EXPECT_NE(panel.window(), nullptr);
    bool asked = false;
    panel.seams().askAddress = [&](const QString&) {
        asked = true;
        return std::optional<QString>();
    };
    ASSERT_TRUE(dispatcher.send(connect, nullptr));
    EXPECT_TRUE(asked);
}

}  // namespace
