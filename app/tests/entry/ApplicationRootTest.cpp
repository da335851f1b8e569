// The application's menu install: every item of the main menu that names a target finds it
// registered, so no built feature's item sits disabled for want of its target.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "app/attention/AttentionCenter.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/entry/ApplicationRoot.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/MenuDispatcher.h"
#include "app/settings/AppDefaults.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

TEST(ApplicationRootTest, EveryNamedTargetOfTheMainMenuIsRegistered) {
    Testing::qtApp();
    ApplicationRoot services;
    services.installMainMenu();
    const auto& bar = services.mainMenu().bar();
    ASSERT_NE(bar, nullptr);
    int checked = 0;
    for (const auto& item : allItems(*bar)) {
        if (item->action.empty() || !item->target) continue;
        EXPECT_TRUE(MenuDispatcher::shared().hasHandler(*item))
            << item->title.toStdString() << " → " << *item->target;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The root's own targets go with it: after it, no menu item reaches a panel that is gone.
TEST(ApplicationRootTest, ItsMenuTargetsAreWithdrawnWhenItGoes) {
    Testing::qtApp();
    const std::vector<std::string> owned = {"AppConfiguration.Target",
                                            "AutoFoldMenuTarget",
                                            "LocalModelPanel.Target",
                                            "AppDelegate",
                                            "TerminalMCPActivityPanel",
                                            "SSHTmuxPreviewPanel",
                                            "TimelineMenu.Target",
                                            "HistoryPrivacyPanel.Target",
                                            "KettrinPaneUsagePanel",
                                            "RemoteSettingsPanel",
                                            "FilesPanel.Target",
                                            "PersistentTerminalController",
                                            "ActionPalette.Target",
                                            "MiratCommandImportPanel",
                                            "RemoteMenu.Target",
                                            "QuickTerminalController",
                                            "QuickTerminalHotKey",
                                            "RecentClosedTab",
                                            "MenuBarActivity"};
    {
        ApplicationRoot root;
        root.installMainMenu();
        for (const auto& name : owned)
            EXPECT_NE(MenuDispatcher::shared().target(name), nullptr) << name;
    }
    for (const auto& name : owned)
        EXPECT_EQ(MenuDispatcher::shared().target(name), nullptr) << name;
}

// A menu item reaches the window the root owns, and that window goes with the root.
TEST(ApplicationRootTest, TheRemoteMenuOpensTheRootsWindowWhichGoesWithIt) {
    Testing::qtApp();
    QPointer<QWidget> window;
    {
        ApplicationRoot root;
        root.installMainMenu();
        MenuItem show;
        show.action = RemoteSettingsPanel::showAction;
        show.target = RemoteSettingsPanel::menuTargetName;
        ASSERT_TRUE(MenuDispatcher::shared().send(show, nullptr));
        window = root.remoteSettings().window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(window, nullptr);
}

// The root's activity item hears of each finished command, so a long one the pane runs next
// shows at once rather than at the item's next tick; nothing reaches it once the root went.
TEST(ApplicationRootTest, TheActivityItemIsToldOfFinishedCommandsWhileTheRootLives) {
    Testing::qtApp();
    AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
    auto session = std::make_shared<Testing::StubPaneSession>();
    TabContentView::setPaneFactory(
        [session](const PaneLaunchRequest&) { return new PaneView(session, new QWidget); });
    QPointer<TerminalWindow> window =
        TerminalWindow::make(TabContentView::makeWithFirstPane({}, {800, 600}));
    window->makeKeyAndOrderFront();
    {
        ApplicationRoot root;
        root.startMenuBarActivity();
        EXPECT_TRUE(root.menuBarActivity().shownLines().empty());
        const auto now = std::chrono::system_clock::now();
        // A short command ended (no notification), and the next has run for fifty seconds.
        TermSession::CommandLog::Entry finished;
        finished.command = "ls";
        finished.started = now - std::chrono::seconds(51);
        finished.finished = now - std::chrono::seconds(50);
        TermSession::CommandLog::Entry running;
        running.command = "make";
        running.started = now - std::chrono::seconds(50);
        session->last = running;
        AttentionCenter::shared().commandDidFinish(finished, *window->content()->focused());
        const auto& shown = root.menuBarActivity().shownLines();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown.front().title.starts_with("Command running · 0:5"))
            << shown.front().title;
    }
    EXPECT_FALSE(AttentionCenter::shared().activityChanged);
    EXPECT_FALSE(AgentHub::shared().boardChanged);
    AppDefaults::shared().set(MenuBarActivity::enabledKey, false);
    window->close();
    Testing::spinFor(std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace Ombry
