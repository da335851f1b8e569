// "Type … in New Tab" of the Remote & Security window with real bash panes: the command waits at
// the new tab's prompt, not run, and the tab joins the frontmost terminal window's group (or
// stands alone when there is none).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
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
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Testing::spinUntil;
using Testing::viewportShows;

namespace {

struct RemoteSettingsTypingTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        // The lambda below captures this string by value, so it needs neither the fixture nor the
        // temporary folder object when a pane is launched.
        const std::string homeFolder = home.path().toStdString();
        Ombry::Testing::useLaunchedPanes(
            [homeFolder] { return Testing::integratedBashContext(homeFolder); },
            Testing::surfaceViews());
    }
    // Runs before the fixture's members are destroyed, so the windows close while the home folder,
    // the registry and the opening still exist. The short spin lets events queued by the closing
    // run.
    void TearDown() override {
        for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
        Testing::spinFor(std::chrono::milliseconds(50));
    }

    // The terminal window that is not among those given.
    static TerminalWindow* newWindow(const QList<TerminalWindow*>& before) {
        // The list given has to be taken before the action that opens the window; with no new
        // window the result is null, which the caller checks.
        for (auto* window : Ombry::Testing::allTerminalWindows())
            if (!before.contains(window)) return window;
        return nullptr;
    }

    QTemporaryDir home;
    Testing::RecordingWindowRegistry windows;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    TerminalWindowOpening opening{Ombry::Testing::testTabServices(),
                                  Ombry::Testing::testWorkspace()};
    // Declared last because it is handed openPanes and opening: they are constructed before it and
    // destroyed after it.
    RemoteSettingsPanel panel{openPanes, opening};
};

TEST_F(RemoteSettingsTypingTest, CommandWaitsAtTheNewTabsPromptWithoutRunning) {
    PaneLaunchRequest request;
    request.directory = home.path().toStdString();
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), request, {900, 480});
    TerminalWindow* first = TerminalWindow::make(tab, {900, 480});
    // The new tab is expected to join the group of the frontmost terminal window, so this one is
    // brought to the front first.
    first->makeKeyAndOrderFront();
    ASSERT_TRUE(
        spinUntil([&] { return tab->focused()->model().atPrompt; }, std::chrono::seconds(30)));

    // Running the command would create this file, so its absence later shows that the text was
    // only typed. Everything after the # is a comment to the shell: it gives the screen check a
    // short text to find without changing what the command does.
    const std::string marker = home.path().toStdString() + "/ran";
    const std::string command = "touch " + marker + " # typed-for-review";
    const auto before = Ombry::Testing::allTerminalWindows();
    panel.typeInNewTab(command);
    TerminalWindow* made = newWindow(before);
    ASSERT_NE(made, nullptr);
    PaneView* pane = made->content()->focused();
    EXPECT_TRUE(first->tabbedWindows().contains(made));

    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "# typed-for-review"); },
                          std::chrono::seconds(30)));
    auto& session = *pane->surfaceSession();
    // An empty optional compares unequal, so the wait goes on while no command line is known. The
    // whole line has to match, so text typed partly or twice fails even though the screen check
    // above has passed.
    ASSERT_TRUE(spinUntil([&] { return session.promptCommandLine() == command; }))
        << session.promptCommandLine().value_or("(none)");
    EXPECT_TRUE(pane->model().atPrompt);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The engine has the text before the next frame shows it: keep the picture once drawn.
    const QImage undrawn = Testing::onScreen(made->tabGroup());
    // The result is ignored on purpose: if the text was already drawn in the first picture,
    // nothing changes and the wait merely runs out after five seconds without failing the test.
    spinUntil([&] { return Testing::onScreen(made->tabGroup()) != undrawn; },
              std::chrono::seconds(5));
    Testing::keepPicture(Testing::onScreen(made->tabGroup()), "remote-settings-typed-command");
}

TEST_F(RemoteSettingsTypingTest, WithNoTerminalWindowTheTabStandsAlone) {
    // Windows left over from another test would give the new tab a group to join, so the case only
    // holds when there are none.
    ASSERT_TRUE(Ombry::Testing::allTerminalWindows().isEmpty());
    // Has to come before typeInNewTab so that the window it opens is recorded. The registry is
    // declared ahead of the opening in the fixture and so outlives it.
    opening.setRegistry(&windows);
    panel.typeInNewTab("echo alone");
    ASSERT_EQ(Ombry::Testing::allTerminalWindows().size(), 1);
    // A window of its own goes to the registry the panel was handed.
    EXPECT_EQ(windows.added,
              std::vector<TerminalWindow*>{Ombry::Testing::allTerminalWindows().front()});
    PaneView* pane = Ombry::Testing::allTerminalWindows().front()->content()->focused();
    auto& session = *pane->surfaceSession();
    ASSERT_TRUE(spinUntil([&] { return session.promptCommandLine() == std::string("echo alone"); },
                          std::chrono::seconds(30)));
}

}  // namespace

namespace {

// A mounted share opens a tab whose shell starts in the mounted folder; nothing is typed there.
TEST_F(RemoteSettingsTypingTest, MountedShareOpensATabInItsFolder) {
    QTemporaryDir share;
    const std::string folder = share.path().toStdString();
    // Taken by reference: replacing functions in a copy would leave the panel with its own.
    auto& seams = panel.seams();
    std::vector<std::string> mounted;
    seams.askAddress = [](const QString&) { return std::optional<QString>("server/share"); };
    seams.mount = [&](const OmbryLibrary::SMBMount::Address& address, auto completion) {
        mounted.push_back(address.text);
        completion(folder, std::nullopt);
    };
    panel.connectSMB();
    EXPECT_EQ(mounted, std::vector<std::string>{"smb://server/share"});
    ASSERT_EQ(Ombry::Testing::allTerminalWindows().size(), 1);
    TerminalWindow* made = Ombry::Testing::allTerminalWindows().front();
    PaneView* pane = made->content()->focused();
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
    // The window's directory may follow the prompt with a delay, so it is awaited separately.
    ASSERT_TRUE(spinUntil([&] { return made->inheritedDirectory() == folder; }))
        << made->inheritedDirectory().value_or("(none)");
    // A missing command line and an empty one both pass, since either means that nothing was typed
    // at the prompt.
    EXPECT_EQ(pane->surfaceSession()->promptCommandLine().value_or(""), "");
}

}  // namespace
