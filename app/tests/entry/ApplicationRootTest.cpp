// The application's menu install: every item of the main menu that names a target finds it
// registered, so no built feature's item sits disabled for want of its target.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "app/entry/ApplicationRoot.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/MenuDispatcher.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

// Targets of features this build does not have yet, and the activity item's, which the
// desktop integration registers at a later launch step.
const std::set<std::string> notBuiltYet = {"MenuBarActivity"};

TEST(ApplicationRootTest, EveryNamedTargetOfTheMainMenuIsRegistered) {
    Testing::qtApp();
    ApplicationRoot services;
    services.installMainMenu();
    const auto& bar = services.mainMenu().bar();
    ASSERT_NE(bar, nullptr);
    int checked = 0;
    for (const auto& item : allItems(*bar)) {
        if (item->action.empty() || !item->target || notBuiltYet.contains(*item->target)) continue;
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
                                            "QuickTerminalHotKey"};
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

}  // namespace
}  // namespace Ombry
