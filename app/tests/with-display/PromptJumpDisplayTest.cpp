#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <memory>

#include "app/entry/AppDelegate.h"
#include "app/menu/MenuDispatcher.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/tests/support/WindowManager.h"
#include "app/window/MainMenuController.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportShows;
using Ombry::Testing::xdotool;

namespace {

bool saved(QWidget* window, const std::string& name) {
    QDir().mkpath(OMBRY_TEST_PICTURES);
    const QRect area = window->frameGeometry();
    return window->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QString::fromUtf8(OMBRY_TEST_PICTURES) + "/" + QString::fromStdString(name));
}

// The Edit menu's row for an action, as the bar shows it after validating the open menu.
QAction* shownRow(QMainWindow* window, const MenuItem& item) {
    for (auto* menu : window->menuBar()->findChildren<QMenu*>()) {
        if (menu->title() != QStringLiteral("Edit")) continue;
        Q_EMIT menu->aboutToShow();
        for (auto* row : menu->actions())
            if (row->text().startsWith(item.title)) return row;
    }
    return nullptr;
}

// One window manager for the suite: one started right after another can be taken as up while
// the root window still names the one before, and the next window then never gets the focus.
class PromptJumpDisplayTest : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        Ombry::Testing::qtApp();
        manager = std::make_unique<Ombry::Testing::WindowManager>();
    }
    static void TearDownTestSuite() { manager.reset(); }
    static inline std::unique_ptr<Ombry::Testing::WindowManager> manager;
};

}  // namespace

// In a bash, zsh or fish pane with shell integration, the keys the shortcuts list shows for
// Previous Prompt (Ctrl+Shift+Up) and Next Prompt (Ctrl+Shift+Down) and the Edit menu's rows
// move the viewport between the prompts in the scroll-back and type nothing into the shell.
TEST_P(PromptJumpDisplayTest, KeysAndMenuJumpBetweenPrompts) {
    const std::string shell = GetParam();
    ASSERT_TRUE(manager->up) << manager->log;
    QTemporaryDir home;
    Ombry::Testing::useShellPanes(shell, home.path().toStdString());
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    configuration->start();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    menu.install(*configuration);
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.setSettings(configuration.get(), settings.defaults.get());
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    PaneView* pane = window->content()->focused();
    ASSERT_TRUE(spinUntil([&] {
        return TerminalWindow::keyTerminalWindow(*window->workspace()) == window &&
               pane->surfaceHasFocus();
    }));
    ASSERT_TRUE(Ombry::Testing::ShellWindow::waitForPrompt(pane));
    ASSERT_TRUE(Ombry::Testing::ShellWindow::run(pane, "echo FIRST-MARK"));
    ASSERT_TRUE(Ombry::Testing::ShellWindow::run(pane, "seq 1 300"));
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "\n300\n"); }));

    const auto previous = menu.bar()->findAction("scrollToPreviousPrompt:");
    const auto next = menu.bar()->findAction("scrollToNextPrompt:");
    ASSERT_TRUE(previous && next);
    EXPECT_EQ(shortcutLabel(previous->keyEquivalent.key, previous->keyEquivalent.modifiers),
              "Ctrl+Shift+Up");
    EXPECT_EQ(shortcutLabel(next->keyEquivalent.key, next->keyEquivalent.modifiers),
              "Ctrl+Shift+Down");
    QAction* previousRow = shownRow(window->tabGroup(), *previous);
    QAction* nextRow = shownRow(window->tabGroup(), *next);
    ASSERT_TRUE(previousRow && nextRow);
    EXPECT_TRUE(previousRow->isEnabled());
    EXPECT_TRUE(nextRow->isEnabled());

    // The viewport drawn: its first row is the prompt jumped to.
    const auto shown = [&] {
        std::string text;
        for (const auto& row : Ombry::Testing::shownRowsOf(pane)) text += row + "\n";
        return text;
    };
    const auto topRowShows = [&](const std::string& command) {
        const auto rows = Ombry::Testing::shownRowsOf(pane);
        return !rows.empty() && rows.front().find(command) != std::string::npos;
    };
    const auto shows = [&](const std::string& text) {
        return shown().find(text) != std::string::npos;
    };
    ASSERT_TRUE(spinUntil([&] { return shows("\n300") && !shows("FIRST-MARK"); })) << shown();
    // One press: the last command's prompt; two: the one before, whose output is FIRST-MARK.
    xdotool({"key", "--clearmodifiers", "ctrl+shift+Up"});
    ASSERT_TRUE(spinUntil([&] { return topRowShows("seq 1 300"); }))
        << shown();
    EXPECT_FALSE(shows("\n300\n"));
    xdotool({"key", "--clearmodifiers", "ctrl+shift+Up"});
    ASSERT_TRUE(spinUntil([&] { return topRowShows("echo FIRST-MARK"); }))
        << shown();
    EXPECT_TRUE(shows("\nFIRST-MARK"));
    Ombry::Testing::spinFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(saved(window->tabGroup(), "prompt-jump-" + shell + "-previous.png"));

    // Back down: the menu row, then the key.
    nextRow->trigger();
    ASSERT_TRUE(spinUntil([&] { return topRowShows("seq 1 300"); }))
        << shown();
    EXPECT_FALSE(shows("FIRST-MARK"));
    EXPECT_TRUE(saved(window->tabGroup(), "prompt-jump-" + shell + "-next.png"));
    previousRow->trigger();
    ASSERT_TRUE(spinUntil([&] { return topRowShows("echo FIRST-MARK"); }))
        << shown();
    xdotool({"key", "--clearmodifiers", "ctrl+shift+Down"});
    ASSERT_TRUE(spinUntil([&] { return topRowShows("seq 1 300"); }))
        << shown();

    // Nothing reached the shell: its line is still empty and the next command runs as typed.
    ASSERT_TRUE(Ombry::Testing::ShellWindow::run(pane, "echo AFTER-MARK"));
    const auto last = pane->session().lastCommand();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->command, "echo AFTER-MARK");

    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}

INSTANTIATE_TEST_SUITE_P(Shells, PromptJumpDisplayTest, ::testing::Values("bash", "zsh", "fish"),
                         [](const auto& info) { return std::string(info.param); });
