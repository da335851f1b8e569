#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>
#include <set>

#include "app/entry/AppDelegate.h"
#include "app/menu/MenuBarView.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/menu/ShortcutGroups.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/remote/SSHHostsPanel.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/tests/support/WindowRemoteConnector.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// The keys the bar and the shortcut groups show for an item of the bar.
struct Shown {
    QString bar;
    QString overlay;
};

Shown shownKeys(MainMenuController& menu, TabGroupWindow* window, const char* action) {
    auto item = menu.bar()->findAction(action);
    Shown shown;
    if (auto* view = menu.viewOf(window))
        if (auto* qaction = view->actionFor(*item))
            shown.bar = qaction->shortcut().toString(QKeySequence::PortableText);
    for (const auto& group : shortcutGroups(menu.bar().get()))
        for (const auto& entry : group.entries)
            if (entry.title == item->title) shown.overlay = entry.keys;
    return shown;
}

// Launches a delegate with one window over a configuration read from the given file text.
struct Launched {
    explicit Launched(const std::string& file) {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        if (!file.empty()) settings.write(file);
        configuration = settings.configuration();
        configuration->start();
        menu.install(*configuration);
        targets.add(SSHHostsPanel::remoteMenuTargetName, hostsTarget);
        delegate.setSettings(configuration.get(), settings.defaults.get());
        delegate.applicationDidFinishLaunching();
        window = delegate.windows().front();
        spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; });
    }
    ~Launched() {
        for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    Ombry::Testing::SettingsFolder settings;
    std::unique_ptr<AppConfiguration> configuration;
    Ombry::Testing::WindowRemoteConnector remote;
    SSHHostsPanel hosts{remote.connector, remote.panes};
    SSHHostsPanel::RemoteMenuTarget hostsTarget{hosts, nullptr};
    MenuRegistrations targets{MenuDispatcher::shared()};
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    TerminalWindow* window = nullptr;
};

// For its scope, the chain actions empty until a menu installs them again (the actions are the
// process's: an earlier test that installed a menu with more answers left them registered).
class WithoutEarlierChainActions final {
  public:
    WithoutEarlierChainActions() : actions_(MenuDispatcher::shared().chainActions()) {
        MenuDispatcher::shared().setChainActions({});
    }
    ~WithoutEarlierChainActions() {
        auto actions = actions_;
        actions.merge(std::set<std::string>(MenuDispatcher::shared().chainActions()));
        MenuDispatcher::shared().setChainActions(std::move(actions));
    }
    WithoutEarlierChainActions(const WithoutEarlierChainActions&) = delete;
    WithoutEarlierChainActions& operator=(const WithoutEarlierChainActions&) = delete;

  private:
    std::set<std::string> actions_;
};

QMenu* menuTitled(MenuBarView& view, const QString& title) {
    for (auto* menu : view.menuBar()->findChildren<QMenu*>())
        if (menu->title() == title) return menu;
    return nullptr;
}

}  // namespace

// A binding in ombry.toml moves Split Right in the bar and in the shortcuts sheet together; the
// moved key runs the command.
TEST(MainMenuBarTest, BindingsFromTheFileMoveTheBarAndTheOverlay) {
    Launched app("[[keybind]]\nkeys = \"cmd+opt+j\"\naction = \"split.right\"\n");
    ASSERT_EQ(app.configuration->errorMessage(), std::nullopt);
    const auto shown = shownKeys(app.menu, app.window->tabGroup(), "splitRight:");
    EXPECT_EQ(shown.bar, "Ctrl+Alt+Shift+J");
    EXPECT_EQ(shown.overlay, "Ctrl+Alt+Shift+J");

    ShortcutsOverlay overlay{Ombry::Testing::testWorkspace()};
    overlay.install([&] { return app.menu.bar().get(); });
    overlay.show();
    ASSERT_TRUE(overlay.isShown());
    bool listed = false;
    for (auto* label : overlay.panel()->findChildren<QLabel*>())
        listed |= label->text() == "Ctrl+Alt+Shift+J";
    EXPECT_TRUE(listed);
    overlay.hide();

    QWidget* surface = app.window->content()->focused()->surface();
    ASSERT_TRUE(spinUntil([&] { return surface->hasFocus(); }));
    QTest::keyClick(surface, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(spinUntil([&] { return app.window->content()->panes().size() == 2; }));

    // A later conflicting file keeps the last good keys and says why.
    app.settings.write("[[keybind]]\nkeys = \"cmd+f\"\naction = \"split.right\"\n");
    ASSERT_TRUE(spinUntil([&] { return app.configuration->errorMessage().has_value(); }));
    EXPECT_EQ(*app.configuration->errorMessage(),
              "The shortcut for split.right is already in use.");
    EXPECT_EQ(shownKeys(app.menu, app.window->tabGroup(), "splitRight:").bar, "Ctrl+Alt+Shift+J");
}

// Bad bindings at launch: the configuration's message, and every default key in place.
TEST(MainMenuBarTest, BadBindingsKeepEveryDefaultKey) {
    const struct {
        const char* name;
        const char* file;
        const char* message;
    } cases[] = {
        {"unknown action", "[[keybind]]\nkeys = \"cmd+j\"\naction = \"split.left\"\n",
         "Invalid configuration value for keybind [1]."},
        {"repeated action",
         "[[keybind]]\nkeys = \"cmd+j\"\naction = \"split.right\"\n"
         "[[keybind]]\nkeys = \"cmd+k\"\naction = \"split.right\"\n",
         "Invalid configuration value for keybind [2]."},
        {"key outside a-z", "[[keybind]]\nkeys = \"cmd+1\"\naction = \"pane.zoom\"\n",
         "Invalid configuration value for keybind [1]."},
        {"shortcut in use", "[[keybind]]\nkeys = \"cmd+shift+d\"\naction = \"split.right\"\n",
         "The shortcuts for split.down and split.right conflict."},
        {"desktop's shortcut", "[[keybind]]\nkeys = \"ctrl+cmd+t\"\naction = \"pane.zoom\"\n",
         "The shortcut for pane.zoom is already in use."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Launched app(each.file);
        ASSERT_TRUE(app.configuration->errorMessage().has_value());
        EXPECT_EQ(*app.configuration->errorMessage(), each.message);
        const std::pair<const char*, const char*> defaults[] = {
            {"splitRight:", "Ctrl+Shift+D"},           {"splitDown:", "Meta+Ctrl+Shift+D"},
            {"focusLeft:", "Ctrl+Alt+Shift+Left"},     {"focusRight:", "Ctrl+Alt+Shift+Right"},
            {"focusUp:", "Ctrl+Alt+Shift+Up"},         {"focusDown:", "Ctrl+Alt+Shift+Down"},
            {"toggleZoom:", "Meta+Ctrl+Shift+Return"},
        };
        for (const auto& [action, keys] : defaults)
            EXPECT_EQ(shownKeys(app.menu, app.window->tabGroup(), action).bar, keys) << action;
    }
}

// Items nothing answers yet are disabled; the window's are enabled, validated when a menu opens
// and checked again when they run.
TEST(MainMenuBarTest, DispatchEnablesValidatesAndBeeps) {
    const WithoutEarlierChainActions withoutEarlierChainActions;
    Launched app("");
    int beeps = 0;
    auto& dispatcher = MenuDispatcher::shared();
    dispatcher.beep = [&] { ++beeps; };
    auto* view = app.menu.viewOf(app.window->tabGroup());
    ASSERT_TRUE(view);
    auto actionOf = [&](const char* action) {
        return view->actionFor(*app.menu.bar()->findAction(action));
    };
    EXPECT_TRUE(actionOf("splitRight:")->isEnabled());
    EXPECT_TRUE(actionOf("toggleBidi:")->isEnabled());
    EXPECT_TRUE(actionOf("copy:")->isEnabled());  // the focused pane answers it
    EXPECT_FALSE(actionOf("copyAsMarkdown:")->isEnabled());
    EXPECT_TRUE(actionOf("showFind:")->isEnabled());  // the tab's tools answer it
    EXPECT_TRUE(actionOf("showHosts:")->isEnabled());  // the SSH hosts window answers it
    EXPECT_TRUE(actionOf("openSavedLayout:")->isEnabled());  // saved layouts open by digit
    EXPECT_EQ(actionOf("openSavedLayout:")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_1));
    // A row's shortcut column is the label the shortcuts overlay shows, never Qt's "Meta".
    EXPECT_EQ(actionOf("splitDown:")->text(), "Split Down\tCtrl+Shift+Super+D");

    // Always on Top shows its state when the Window menu opens.
    QMenu* windowMenu = menuTitled(*view, "Window");
    ASSERT_TRUE(windowMenu);
    view->validate(windowMenu);
    EXPECT_TRUE(actionOf("toggleAlwaysOnTop:")->isCheckable());
    EXPECT_FALSE(actionOf("toggleAlwaysOnTop:")->isChecked());
    actionOf("toggleAlwaysOnTop:")->trigger();
    EXPECT_EQ(app.window->level(), TabbedWindow::floatingLevel);
    view->validate(windowMenu);
    EXPECT_TRUE(actionOf("toggleAlwaysOnTop:")->isChecked());

    // A pane without a foldable output: the fold item is disabled when shown, and beeps when run.
    QMenu* paneMenu = menuTitled(*view, "Pane");
    ASSERT_TRUE(paneMenu);
    view->validate(paneMenu);
    EXPECT_FALSE(actionOf("toggleLastCommandOutput:")->isEnabled());
    // Its row is its title, then after a tab its shortcut where it has one.
    const auto& foldKey = app.menu.bar()->findAction("toggleLastCommandOutput:")->keyEquivalent;
    EXPECT_EQ(actionOf("toggleLastCommandOutput:")->text(),
              foldKey.key.empty()
                  ? QString("Fold Last Command Output")
                  : "Fold Last Command Output\t" +
                        Ombry::shortcutLabel(foldKey.key, foldKey.modifiers));
    // (Floating re-shows the window, so the window is named rather than taken as the key one.)
    EXPECT_FALSE(dispatcher.send("toggleLastCommandOutput:", 0, app.window->tabGroup()));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dispatcher.send("splitDown:", 0, app.window->tabGroup()));
    EXPECT_EQ(app.window->content()->panes().size(), 2u);
    dispatcher.beep = [] {};
}

// With no terminal window, every item of the bar does nothing, and nothing crashes.
TEST(MainMenuBarTest, ActionsWithoutATerminalWindowDoNothing) {
    Ombry::Testing::qtApp();
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    menu.install(*configuration);
    // The named targets (panels, the quick terminal) are the process's: those an earlier test
    // registered are withdrawn for this test and put back after it.
    auto& dispatcher = MenuDispatcher::shared();
    std::map<std::string, ActionResponder*> registered;
    for (const auto& item : allItems(*menu.bar()))
        if (item->target && !registered.contains(*item->target))
            registered[*item->target] = dispatcher.target(*item->target);
    for (const auto& [name, responder] : registered) dispatcher.registerTarget(name, nullptr);
    for (const auto& item : allItems(*menu.bar())) {
        // Quitting, a new window and the SSH hosts window need no terminal window.
        if (item->action == "terminate:" || item->action == "newWindow:" ||
            item->action == "showHosts:")
            continue;
        EXPECT_FALSE(dispatcher.send(*item, nullptr)) << item->action;
    }
    for (const auto& [name, responder] : registered) dispatcher.registerTarget(name, responder);
    EXPECT_TRUE(Ombry::Testing::allTerminalWindows().isEmpty());
}
