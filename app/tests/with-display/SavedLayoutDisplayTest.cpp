// A saved three-pane layout opened on real bash panes with real terminal surfaces: the first
// runs its one-line start command at the prompt, the second holds a two-line command with its
// toast, the third waits while less holds the alternate screen. The picture is kept.
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/window/SavedLayouts.h"

using namespace Ombry;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
using OmbryLibrary::LayoutAxis;

TEST(SavedLayoutDisplay, ThreePanesRunHoldAndWaitForTheirPrompts) {
    ShellWindow shell("bash", {1200, 600});
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    // The origin's pane holds less on the alternate screen; the layout replaces nothing.
    const auto spec = [](std::optional<std::string> command, bool run) {
        PaneSpec pane = SavedLayouts::blankPaneSpec();
        pane.command = std::move(command);
        pane.runCommand = run;
        return pane;
    };
    using Shape = LayoutShape<PaneSpec>;
    const LayoutSpec layout(
        "work", std::nullopt, LayoutSpec::OpenTarget::newTab,
        Shape::split(
            LayoutAxis::horizontal, 0.5, Shape::leaf(spec("echo ready-$((40+2))", true)),
            Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(spec("echo one\necho two", true)),
                         Shape::leaf(spec("echo after-less-$((6*7))", true)))));
    SavedLayouts::open(layout, shell.window);
    const auto tabs = shell.window->tabbedWindows();
    ASSERT_EQ(tabs.size(), 2);
    auto* opened = qobject_cast<TerminalWindow*>(tabs[1]);
    ASSERT_NE(opened, nullptr);
    const auto panes = opened->content()->panes();
    ASSERT_EQ(panes.size(), 3u);
    // less takes the third pane's screen before its prompt is ready for the command.
    Ombry::Testing::sessionOf(panes[2]).sendText("printf 'x\\ny\\n' | less\r");

    EXPECT_TRUE(spinUntil([&] { return viewportShows(panes[0], "ready-42"); }))
        << viewportOf(panes[0]);
    EXPECT_TRUE(spinUntil(
        [&] { return panes[1]->toastText() == QString::fromUtf8(SavedLayouts::notRunToast); }));
    // The held command is typed at the prompt; the toast may come before the shell's echo.
    EXPECT_TRUE(spinUntil([&] { return viewportShows(panes[1], "echo one"); }))
        << viewportOf(panes[1]);
    ASSERT_TRUE(
        spinUntil([&] { return Ombry::Testing::sessionOf(panes[2]).isAlternateScreenActive(); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(600));
    EXPECT_FALSE(viewportShows(panes[2], "after-less-42"));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(opened->content()),
                                "saved-layout-three-panes");
    Ombry::Testing::sessionOf(panes[2]).sendText("q");
    EXPECT_TRUE(spinUntil([&] { return viewportShows(panes[2], "after-less-42"); }))
        << viewportOf(panes[2]);
    opened->close();
}
