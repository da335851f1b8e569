// The settings window the application assembles, over the application's own configuration (in
// the test program's private configuration folder) and a real bash pane: each row that reaches
// beyond the file takes effect at once.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/LocalModelPanel.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/ApplicationRoot.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/FinishedCommand.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/ProgramFolder.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace Ombry {
namespace {

using OmbryLibrary::ConfigurationKey;
using Testing::spinUntil;

// HOME moved to a folder of the test's own while it runs: a test program records history only
// away from the user's home.
class MovedHome {
  public:
    MovedHome() {
        if (const char* home = std::getenv("HOME")) saved_ = home;
        ::setenv("HOME", folder_.path().toUtf8().constData(), 1);
    }
    ~MovedHome() {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    MovedHome(const MovedHome&) = delete;
    MovedHome& operator=(const MovedHome&) = delete;

  private:
    QTemporaryDir folder_;
    std::optional<std::string> saved_;
};

// The application's settings file in a folder of this suite while a test runs, so that the root
// made after it makes its configuration there; the user defaults stay in the test program's
// configuration folder (made before).
class SuiteSettingsFile {
  public:
    SuiteSettingsFile() {
        AppDefaults::shared();
        static const auto folder = Testing::makeProgramFolder("ombry-settings-effect");
        if (!folder) return;
        if (const char* config = std::getenv("OMBRY_CONFIG")) saved_ = config;
        ::setenv("OMBRY_CONFIG", (*folder / "ombry.toml").c_str(), 1);
        placed_ = true;
    }
    ~SuiteSettingsFile() {
        if (saved_) ::setenv("OMBRY_CONFIG", saved_->c_str(), 1);
    }
    SuiteSettingsFile(const SuiteSettingsFile&) = delete;
    SuiteSettingsFile& operator=(const SuiteSettingsFile&) = delete;
    bool placed() const { return placed_; }

  private:
    std::optional<std::string> saved_;
    bool placed_ = false;
};

bool recorded(ApplicationHistoryFeed& feed, const std::string& command) {
    auto& history = feed.feed();
    history.waitForPendingRecords();
    for (const auto& entry : history.entriesOrMemory(1000))
        if (entry.command == command) return true;
    return false;
}

class SettingsTakeEffectDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OmbryKeychain::Testing::TestKeyring::shared();
        Testing::qtApp();
        ASSERT_TRUE(settingsFile.placed());
        ASSERT_FALSE(std::filesystem::is_directory(configuration().file().url()));
        // Its pane records to the root's history, as the application's pane factory hands it.
        bash = std::make_unique<Testing::IntegratedBashTab>(QSize{900, 480}, "/bin/bash",
                                                            root.history()->recorder());
        ASSERT_TRUE(bash->ready());
        delegate.confirmNotificationContent = [this] {
            ++confirmations;
            return true;
        };
        delegate.applicationDidFinishLaunching();
        // The delegate and the root are made apart here: hand the root the delegate that
        // launched, as the launch does when the delegate owns it.
        root.launchedBy(delegate);
        // Its toggles write through the root's configuration, as when the delegate owns the root.
        delegate.setSettings(&configuration(), nullptr);
        configuration().statusAlert = [](const std::string& message) { ADD_FAILURE() << message; };
        root.startConfiguration();
        window().showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    void TearDown() override {
        for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
        Testing::spinFor(std::chrono::milliseconds(100));
    }

    AppConfiguration& configuration() { return *root.configuration(); }
    ConfigurationWindow& window() { return root.settingsWindow(); }
    QCheckBox* box(ConfigurationKey key) {
        auto* control = qobject_cast<QCheckBox*>(window().control(key));
        EXPECT_NE(control, nullptr) << key.rawValue();
        return control;
    }
    bool setting(ConfigurationKey key) {
        const auto value = configuration().values().value(key);
        const auto* on = std::get_if<bool>(&value.payload);
        return on && *on;
    }

    QApplication& application = Testing::qtApp();  // before the root, which makes widgets
    MovedHome home;
    std::unique_ptr<Testing::IntegratedBashTab> bash;
    // The delegate's windows and the root's open panes in one workspace, as in the application.
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    SuiteSettingsFile settingsFile;  // before the root, which makes its configuration there
    ApplicationRoot root{&Ombry::Testing::testWorkspace(), &Ombry::Testing::testTabServices()};
    int confirmations = 0;
};

// Unticking "Record command history" stops recording before the next command, not at the next
// start; ticking it again records again.
TEST_F(SettingsTakeEffectDisplayTest, RecordCommandHistoryStopsAndResumesRecordingAtOnce) {
    root.startHistory();  // as the launch does once the first window is on screen
    QCheckBox* record = box(ConfigurationKey::historyEnabled);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->isChecked());
    ASSERT_TRUE(Testing::runToEmptyPrompt(bash->pane, "echo BEFORE-OFF-4710"));
    ASSERT_TRUE(spinUntil([this] { return recorded(*root.history(), "echo BEFORE-OFF-4710"); }));

    record->click();
    EXPECT_FALSE(record->isChecked());
    EXPECT_FALSE(setting(ConfigurationKey::historyEnabled));
    ASSERT_TRUE(Testing::runToEmptyPrompt(bash->pane, "echo AFTER-OFF-4711"));

    record->click();
    EXPECT_TRUE(record->isChecked());
    EXPECT_TRUE(setting(ConfigurationKey::historyEnabled));
    ASSERT_TRUE(Testing::runToEmptyPrompt(bash->pane, "echo AFTER-ON-4712"));
    // Commands are recorded in the order they finish: once the later one is in, the one run
    // while recording was off would be too.
    ASSERT_TRUE(spinUntil([this] { return recorded(*root.history(), "echo AFTER-ON-4712"); }));
    EXPECT_FALSE(recorded(*root.history(), "echo AFTER-OFF-4711"));
}

// A switch ticked in Settings reaches the terminal of the window the application opened, and
// unticking it takes it back.
TEST_F(SettingsTakeEffectDisplayTest, CopyOnSelectReachesTheOpenWindowsPane) {
    ASSERT_FALSE(delegate.windows().empty());
    PaneView* pane = delegate.windows().front()->content()->focused();
    ASSERT_TRUE(pane);
    auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
    ASSERT_TRUE(surface);
    QCheckBox* copy = box(ConfigurationKey::copyOnSelect);
    ASSERT_TRUE(copy);
    ASSERT_FALSE(copy->isChecked());
    EXPECT_FALSE(surface->copiesOnSelect());
    copy->click();
    EXPECT_TRUE(setting(ConfigurationKey::copyOnSelect));
    EXPECT_TRUE(surface->copiesOnSelect());
    copy->click();
    EXPECT_FALSE(surface->copiesOnSelect());
}

// A command that finishes right at start-up, before the history started (after the first frame),
// is recorded all the same, and so are those after the start.
TEST_F(SettingsTakeEffectDisplayTest, ACommandRunRightAtStartUpIsInTheHistory) {
    ASSERT_TRUE(Testing::runToEmptyPrompt(bash->pane, "echo AT-START-UP-4713"));
    ASSERT_TRUE(spinUntil([this] { return recorded(*root.history(), "echo AT-START-UP-4713"); }));
    root.startHistory();
    ASSERT_TRUE(Testing::runToEmptyPrompt(bash->pane, "echo AFTER-START-4714"));
    ASSERT_TRUE(spinUntil([this] { return recorded(*root.history(), "echo AFTER-START-4714"); }));
    EXPECT_TRUE(recorded(*root.history(), "echo AT-START-UP-4713"));
}

// The notification-content switch asks before turning content on, writes the setting into
// ombry.toml and the user defaults the notifications read, and stays where it was put.
TEST_F(SettingsTakeEffectDisplayTest, NotificationContentSwitchWritesTheSetting) {
    const std::string defaultsKey(ConfigurationKey(ConfigurationKey::notificationContent).defaultsKey());
    QCheckBox* content = box(ConfigurationKey::notificationContent);
    ASSERT_TRUE(content);
    ASSERT_FALSE(content->isChecked());

    content->click();
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(content->isChecked());
    EXPECT_TRUE(setting(ConfigurationKey::notificationContent));
    EXPECT_EQ(AppDefaults::shared().boolean(defaultsKey), true);
    const auto file = configuration().file().load();
    EXPECT_EQ(file.value(ConfigurationKey::notificationContent),
              OmbryLibrary::ConfigurationValue::boolean(true));
    // The row itself: the window shows the Privacy section only once scrolled down.
    Testing::keepPicture(content->parentWidget()->grab().toImage(),
                         "settings-notification-content-on");

    content->click();  // turning it off asks nothing
    EXPECT_EQ(confirmations, 1);
    EXPECT_FALSE(content->isChecked());
    EXPECT_EQ(AppDefaults::shared().boolean(defaultsKey), false);
    EXPECT_EQ(configuration().file().load().value(ConfigurationKey::notificationContent),
              OmbryLibrary::ConfigurationValue::boolean(false));
}

// Under the notification row, Settings says why the root's own notifications cannot reach the
// desktop: here its attention center has no bus at all.
TEST_F(SettingsTakeEffectDisplayTest, TheNotificationRowSaysWhyTheRootsNotificationsAreOff) {
    const QString none = QStringLiteral("settings-without-bus");
    auto& delivery = root.attentionCenter().delivery();
    delivery.setConnection(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/ombry-settings-bus"), none));
    window().showWindow();
    auto* status = window().findChild<QLabel*>(QStringLiteral("notificationStatus"));
    delivery.setConnection(QDBusConnection::sessionBus());
    QDBusConnection::disconnectFromBus(none);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith(
        QStringLiteral("Desktop notifications are off: Ombry has no D-Bus session bus")))
        << status->text().toStdString();
    EXPECT_TRUE(status->isVisibleTo(&window()));
}

// "Manage…" opens the Local Prediction Model panel, in front.
TEST_F(SettingsTakeEffectDisplayTest, ManageOpensTheLocalPredictionModelPanel) {
    auto* manage = qobject_cast<QPushButton*>(window().control(ConfigurationKey::predictionLocalModel));
    ASSERT_TRUE(manage);
    EXPECT_EQ(manage->text(), QStringLiteral("Manage…"));
    manage->click();
    LocalModelPanel& panel = root.localModelPanel();
    ASSERT_TRUE(spinUntil([&] { return panel.isVisible(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    Testing::keepPicture(Testing::onScreen(&panel), "settings-manage-local-model");
    panel.close();
}

}  // namespace
}  // namespace Ombry
