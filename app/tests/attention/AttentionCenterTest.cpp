#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>

#include "app/attention/AttentionCenter.h"
#include "app/attention/PaneAttention.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/NotificationServer.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;
using ProgramNotification = OmbryLibrary::NotificationPrivacy::ProgramNotification;

namespace {

// Panes whose bash runs the shell integration and whose events reach the effects, so finished
// commands reach the attention center.
void useIntegratedBashPanes(const std::shared_ptr<const PaneEffects>& effects) {
    Ombry::Testing::useLaunchedPanes(
        [] {
            auto context = Ombry::Testing::engineBashContext();
            context.shellIntegrationDefault = true;
            context.applicationEnvironment["LANG"] = "C.UTF-8";
            return context;
        },
        Ombry::Testing::plainViews(
            [effects](PaneView& pane) { PaneEffects::handTo(pane, effects); }));
}

// The desktop entry that tells the application it runs from an installed package.
void installDesktopEntry() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    QDir().mkpath(folder);
    QFile entry(folder + QStringLiteral("/") + AttentionCenter::desktopEntryName());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Ombry\nExec=Ombry\n");
}

// A key window around a tab of two panes: the one the user looks at, and one in the background.
struct AttentionFixture : ::testing::TestWithParam<const char*> {
    void SetUp() override {
        Ombry::Testing::qtApp();
        bus = std::make_unique<Ombry::Testing::PrivateBus>();
        server = std::make_unique<Ombry::Testing::NotificationServer>(*bus, serverMode());
        attention = std::make_unique<Ombry::Testing::ScopedAttention>();
        auto& center = attention->center;
        center.delivery().setConnection(bus->connect());
        center.uptime = [this] { return now; };
        installDesktopEntry();
        attention->integrate(*effects);
        AppDefaults::shared().set(AttentionCenter::contentKey, false);
        useIntegratedBashPanes(effects);
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {640, 400});
        window = TerminalWindow::make(tab, {640, 400});
        window->makeKeyAndOrderFront();
        background = tab->focused();
        tab->splitFocusedPane(LayoutAxis::horizontal);
        foreground = tab->focused();
        for (auto* pane : {background, foreground})
            ASSERT_TRUE(spinUntil(
                [&] { return engineSessionOf(pane).history().currentDirectory().has_value(); },
                std::chrono::seconds(30)));
    }
    void TearDown() override { window->close(); }
    virtual QString serverMode() const { return QStringLiteral("accept"); }

    const std::vector<Ombry::Testing::ReceivedNotification>& waitForNotifications(
        std::size_t count) {
        spinUntil([&] { return server->received().size() >= count; }, std::chrono::seconds(60));
        return server->received();
    }

    // A steady clock never goes back: each test's clock starts later than the last one's could
    // have got, with its center's burst full.
    static double laterStart() {
        static double start = 0;
        return start += 100'000;
    }

    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
    std::unique_ptr<Ombry::Testing::PrivateBus> bus;
    std::unique_ptr<Ombry::Testing::NotificationServer> server;
    std::unique_ptr<Ombry::Testing::ScopedAttention> attention;
    double now = laterStart();
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    PaneView* background = nullptr;
    PaneView* foreground = nullptr;
};

using AttentionCenterTest = AttentionFixture;

}  // namespace

// A long command that fails in the background pane: its notification says only how it ended
// while content is off, and shows the command with its secret redacted once content is on.
TEST_F(AttentionCenterTest, LongCommandInABackgroundPaneIsNotified) {
    engineSessionOf(background).sendText("sleep 11; false\r");
    const auto& first = waitForNotifications(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].summary, "Ombry");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Command failed \\(exit 1\\) after 1[12] s$"))
                    .match(first[0].body)
                    .hasMatch())
        << first[0].body.toStdString();
    EXPECT_EQ(first[0].desktopEntry.toStdString(), bundleIdentifier());
    EXPECT_EQ(first[0].replaces, 0);
    EXPECT_TRUE(attention->panes.isFlagged(background));

    AppDefaults::shared().set(AttentionCenter::contentKey, true);
    now += 100;
    engineSessionOf(background).sendText("sleep 11; : AKIAIOSFODNN7EXAMPLE; false\r");
    const auto& second = waitForNotifications(2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[1].summary.startsWith(QStringLiteral("sleep 11; : ")))
        << second[1].summary.toStdString();
    EXPECT_TRUE(second[1].summary.contains(QStringLiteral("[REDACTED]")));
    EXPECT_FALSE(second[1].summary.contains(QStringLiteral("AKIA")));
    EXPECT_TRUE(second[1].body.startsWith(QStringLiteral("Command failed (exit 1) after")))
        << second[1].body.toStdString();

    // The pane the user looks at gets nothing.
    tab->focus(foreground, true);
    engineSessionOf(foreground).sendText("printf '\\033]777;notify;seen;x\\007'\r");
    engineSessionOf(background).sendText("printf '\\033]777;notify;marker;m\\007'\r");
    const auto& third = waitForNotifications(3);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[2].summary, "marker");
}

// A program's notification with a control sequence and a right-to-left override arrives without
// them (content on); OSC 9 and OSC 777 both arrive.
TEST_F(AttentionCenterTest, ProgramNotificationsArriveCleaned) {
    AppDefaults::shared().set(AttentionCenter::contentKey, true);
    engineSessionOf(background)
        .sendText("printf '\\033]777;notify;Build;a\\302\\233[31mb\\342\\200\\256c\\007'\r");
    ASSERT_EQ(waitForNotifications(1).size(), 1u);
    EXPECT_EQ(server->received()[0].summary, "Build");
    EXPECT_EQ(server->received()[0].body.toStdString(), "a[31mbc");
    now += 100;
    engineSessionOf(background)
        .sendText("printf '\\033]9;x\\342\\200\\256y\\342\\201\\246z\\007'\r");
    ASSERT_EQ(waitForNotifications(2).size(), 2u);
    EXPECT_EQ(server->received()[1].body.toStdString(), "xyz");

    // Content off: the fixed sentence.
    AppDefaults::shared().set(AttentionCenter::contentKey, false);
    now += 100;
    engineSessionOf(background).sendText("printf '\\033]777;notify;Build;secret body\\007'\r");
    ASSERT_EQ(waitForNotifications(3).size(), 3u);
    EXPECT_EQ(server->received()[2].summary, "Ombry");
    EXPECT_EQ(server->received()[2].body, "A terminal session requested your attention.");
}

// Four notifications in one instant post three; five seconds later one more goes.
TEST_F(AttentionCenterTest, FourInOneInstantPostThree) {
    AppDefaults::shared().set(AttentionCenter::contentKey, true);
    engineSessionOf(background)
        .sendText(
            "printf '\\033]777;notify;n;1\\007\\033]777;notify;n;2\\007\\033]777;notify;n;3\\007"
            "\\033]777;notify;n;4\\007'\r");
    ASSERT_EQ(waitForNotifications(3).size(), 3u);
    now += 5;
    engineSessionOf(background).sendText("printf '\\033]777;notify;n;5\\007'\r");
    const auto& received = waitForNotifications(4);
    ASSERT_EQ(received.size(), 4u);
    QStringList bodies;
    for (const auto& each : received) bodies << each.body;
    EXPECT_EQ(bodies.join(','), "1,2,3,5");
}

// The session turns private (and back) while the server is asked: that notification is dropped.
TEST_F(AttentionCenterTest, APaneMadePrivateWhileTheCheckRunsPostsNothing) {
    AppDefaults::shared().set(AttentionCenter::contentKey, true);
    auto& center = attention->center;
    center.notify(ProgramNotification{"private", "p"}, *background);
    ASSERT_TRUE(center.delivery().authorizationRunning());
    background->session().setPrivate(true);
    background->session().setPrivate(false);
    center.notify(ProgramNotification{"marker", "m"}, *background);
    const auto& received = waitForNotifications(1);
    ASSERT_TRUE(spinUntil([&] { return center.admission().pending() == 0; }));
    ASSERT_EQ(server->received().size(), 1u);
    EXPECT_EQ(received[0].summary, "marker");
    // A private pane posts nothing at all.
    background->session().setPrivate(true);
    center.notify(ProgramNotification{"private", "p"}, *background);
    EXPECT_FALSE(center.delivery().authorizationRunning());
    EXPECT_EQ(center.admission().pending(), 0);
}

// Content turned off while the server is asked hides the content of that notification.
TEST_F(AttentionCenterTest, ContentTurnedOffOnTheWayIsHidden) {
    AppDefaults::shared().set(AttentionCenter::contentKey, true);
    attention->center.notify(ProgramNotification{"shown", "body"}, *background);
    AppDefaults::shared().set(AttentionCenter::contentKey, false);
    const auto& received = waitForNotifications(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, "Ombry");
    EXPECT_EQ(received[0].body, "A terminal session requested your attention.");
}

// A notification needs no installed desktop entry: the server gets it all the same.
TEST_F(AttentionCenterTest, WithoutAnInstalledEntryTheNotificationIsSent) {
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
                  QStringLiteral("/") + AttentionCenter::desktopEntryName());
    attention->center.notify(ProgramNotification{"a", "b"}, *background);
    const auto& received = waitForNotifications(1);
    installDesktopEntry();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, "Ombry");
}

// Without a session bus no notification is attempted: the window only asks for attention, the
// permit comes back at once, and Settings is told why.
TEST_F(AttentionCenterTest, WithoutASessionBusOnlyTheWindowAsks) {
    auto& center = attention->center;
    center.delivery().setConnection(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/ombry-test-bus"), QStringLiteral("none")));
    center.notify(ProgramNotification{"a", "b"}, *background);
    EXPECT_FALSE(center.delivery().authorizationRunning());
    EXPECT_EQ(center.admission().pending(), 0);
    const auto reason = center.delivery().unavailableReason();
    center.delivery().setConnection(bus->connect());
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->startsWith("Desktop notifications are off: Ombry has no D-Bus session bus"))
        << reason->toStdString();
    EXPECT_FALSE(center.delivery().unavailableReason()) << "the test server runs";
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// A bus without a notification server: Settings says that no server runs.
TEST(AttentionCenterReasonTest, ABusWithoutAServerIsNamed) {
    Ombry::Testing::qtApp();
    Ombry::Testing::PrivateBus empty;
    NotificationDelivery delivery(empty.connect());
    const auto reason = delivery.unavailableReason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason,
              "Desktop notifications are off: no notification server "
              "(org.freedesktop.Notifications) runs on the session bus.");
}

namespace {

struct FailingServerTest : AttentionFixture {
    QString serverMode() const override { return QString::fromLatin1(GetParam()); }
};

}  // namespace

// A server that errs, hangs or goes away costs the notification, nothing else: the permit comes
// back and the main thread goes on.
TEST_P(FailingServerTest, CostsOnlyTheNotification) {
    auto& center = attention->center;
    center.notify(ProgramNotification{"a", "b"}, *background);
    EXPECT_EQ(center.admission().pending(), 1);
    ASSERT_TRUE(spinUntil([&] { return server->received().size() == 1; }));
    ASSERT_TRUE(spinUntil(
        [&] { return center.admission().pending() == 0; },
        std::chrono::milliseconds(NotificationDelivery::callTimeoutMilliseconds + 10000)));
    // Asked again: still nothing breaks.
    now += 100;
    center.notify(ProgramNotification{"c", "d"}, *background);
    ASSERT_TRUE(spinUntil(
        [&] { return center.admission().pending() == 0; },
        std::chrono::milliseconds(NotificationDelivery::callTimeoutMilliseconds + 10000)));
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingServerTest, ::testing::Values("error", "hang", "vanish"));
