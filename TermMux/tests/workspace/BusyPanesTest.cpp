// Which panes a close would interrupt, over real interactive /bin/sh shells on pseudo-terminals:
// a waiting shell is idle with or without a prompt mark, a program it runs makes its pane busy
// until it ends, a remote pane is busy unless its prompt is marked, an editor pane is busy, and
// an ended shell is idle.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/BusyPanes.h"
#include "TermMux/workspace/Workspace.h"

using TermMux::isBusy;
using TermMux::PaneTally;
using TermMux::tallyPanes;
using TermMux::WorkspacePane;
using TermMux::Testing::ProgramSession;
using TermMux::Testing::programOf;
using TermMux::Testing::TestMainLoop;

namespace {

std::shared_ptr<WorkspacePane> interactiveShell() {
    TermSession::TerminalLaunch launch;
    launch.executable = "/bin/sh";
    launch.arguments = {"sh", "-i"};
    launch.environment = {{"PATH", "/usr/bin:/bin"}, {"PS1", "$ "}};
    launch.directory = "/";
    return std::make_shared<WorkspacePane>(std::make_shared<ProgramSession>(launch));
}

struct BusyPanesTest : ::testing::Test {
    // Polls what a shell's process group shows, running the loop's work meanwhile.
    bool eventually(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.runPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    TestMainLoop loop;
    TermMux::Workspace workspace{loop.poster()};
};

}  // namespace

TEST_F(BusyPanesTest, AProgramOtherThanTheWaitingShellMakesItsPaneBusy) {
    auto& first = workspace.openWindow(interactiveShell());
    const TermMux::WindowId window = workspace.windows().front();
    auto& second = workspace.openTab(window, 1, interactiveShell());
    WorkspacePane* shell = first.tree().panes().front();
    WorkspacePane* other = second.tree().panes().front();
    EXPECT_FALSE(isBusy(*shell)) << "not started";
    first.start(*shell);
    second.start(*other);

    // Waiting for a command, without any prompt mark: idle.
    ASSERT_TRUE(eventually([&] { return shell->session().shellOwnsTerminal(); }));
    ASSERT_TRUE(eventually([&] { return other->session().shellOwnsTerminal(); }));
    EXPECT_FALSE(isBusy(*shell));
    EXPECT_EQ(tallyPanes(workspace), (PaneTally{2, 0}));

    // A program in the foreground: busy, and counted once among the window's panes.
    programOf(*shell).type("sleep 30\n");
    ASSERT_TRUE(eventually([&] { return isBusy(*shell); }));
    EXPECT_EQ(tallyPanes(workspace), (PaneTally{2, 1}));
    EXPECT_EQ(tallyPanes({&second}), (PaneTally{1, 0}));
    // A prompt mark says the shell waits, whatever the terminal's foreground.
    shell->atPrompt = true;
    EXPECT_FALSE(isBusy(*shell));
    shell->atPrompt = false;
    programOf(*shell).type("\x03");
    ASSERT_TRUE(eventually([&] { return !isBusy(*shell); })) << "the program was interrupted";

    // A remote pane's shell is beyond the terminal: only a prompt mark makes it idle.
    programOf(*other).setRemote(OmbryLibrary::SSHTarget::make("example.invalid", std::nullopt,
                                                              std::nullopt));
    EXPECT_TRUE(isBusy(*other));
    other->atPrompt = true;
    EXPECT_FALSE(isBusy(*other));
    programOf(*other).setRemote(std::nullopt);

    // An editor pane runs the editor itself: busy while it runs, prompt mark or not.
    programOf(*other).setEditor(true);
    EXPECT_TRUE(isBusy(*other));
    programOf(*other).setEditor(false);

    // An ended shell, at its banner, interrupts nothing.
    programOf(*shell).type("exit 0\n");
    ASSERT_TRUE(eventually([&] { return !shell->session().isRunning(); }));
    EXPECT_FALSE(isBusy(*shell));
    EXPECT_EQ(tallyPanes(workspace), (PaneTally{2, 0}));
}
