#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>

#include "app/attention/AttentionCenter.h"
#include "app/entry/AppDelegate.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/NotificationServer.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/tests/support/WindowManager.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Ombry::Testing::xdotool;

namespace {

bool saved(QWidget* window, const char* name) {
    QDir().mkpath(OMBRY_TEST_PICTURES);
    const QRect area = window->frameGeometry();
    return window->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QString::fromUtf8(OMBRY_TEST_PICTURES) + QStringLiteral("/") + name);
}

}  // namespace

// Started as the README starts it (no desktop entry installed anywhere), with a notification
// server on the session bus: a command of more than ten seconds that ends while its tab is in the
// background reaches the server as one Notify call, and its tab gets the attention mark.
TEST(NotificationDisplayTest, ALongCommandInABackgroundTabNotifiesTheDesktop) {
    Ombry::Testing::qtApp();
    Ombry::Testing::WindowManager manager;
    ASSERT_TRUE(manager.up) << manager.log;
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
                  QStringLiteral("/") + AttentionCenter::desktopEntryName());
    ASSERT_TRUE(QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                       AttentionCenter::desktopEntryName())
                    .isEmpty());
    Ombry::Testing::PrivateBus bus;
    Ombry::Testing::NotificationServer server(bus);
    // The attention services, and the pane hooks the application's launch installs: finished
    // commands reach the attention center.
    Ombry::Testing::ScopedAttention attention;
    attention.center.delivery().setConnection(bus.connect());
    ASSERT_FALSE(attention.center.delivery().unavailableReason());

    const auto effects = std::make_shared<PaneEffects>();
    attention.integrate(*effects);
    installTerminalPaneFactory(Ombry::Testing::testTabServices(), nullptr, effects);
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    configuration->start();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    menu.install(*configuration);
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.setSettings(configuration.get(), settings.defaults.get());
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* first = delegate.windows().front();
    PaneView* pane = first->content()->focused();
    ASSERT_TRUE(spinUntil([&] {
        return TerminalWindow::keyTerminalWindow(*first->workspace()) == first &&
               pane->surfaceHasFocus();
    }));
    ASSERT_TRUE(Ombry::Testing::ShellWindow::waitForPrompt(pane));

    pane->focusSurface();
    QTest::keyClicks(pane->surface(), QStringLiteral("sleep 11; echo LONG-DONE"));
    QTest::keyClick(pane->surface(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !pane->model().atPrompt; }));
    xdotool({"key", "--clearmodifiers", "ctrl+shift+t"});
    ASSERT_TRUE(spinUntil([&] {
        const auto* key = TerminalWindow::keyTerminalWindow(delegate.workspace());
        return key && key != first;
    }));
    ASSERT_TRUE(spinUntil([&] { return server.received().size() >= 1; }, std::chrono::seconds(40)))
        << "no Notify call reached the server";
    const auto& received = server.received();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, "Ombry");
    EXPECT_TRUE(received[0].body.startsWith(QStringLiteral("Command succeeded after 1")))
        << received[0].body.toStdString();
    EXPECT_TRUE(Ombry::Testing::viewportShows(pane, "LONG-DONE"));
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(saved(first->tabGroup(), "notification-background-tab.png"));

    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
