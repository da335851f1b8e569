// The live pane index over real bash panes with shell integration: the jump focuses the pane
// and scrolls its viewport to the command's block; a cleared scrollback and a closed pane give
// the timeline's texts.
#include <gtest/gtest.h>

#include <QTest>

#include "OmbryLibrary/timeline/TimelineState.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ShellWindow.h"
#include "app/timeline/LivePaneIndex.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using namespace Ombry::Testing;
using OmbryLibrary::HistoryEntry;
using OmbryLibrary::TimelineState;

namespace {

// The terminal windows of the tests' workspace, front to back.
std::vector<TerminalWindow*> openWindows() {
    return TerminalWindowPanes(testWorkspace()).terminalWindows();
}

// The history entry the application records for a logged command.
HistoryEntry recorded(const TermSession::CommandLog::Entry& logged) {
    HistoryEntry entry;
    entry.command = logged.command;
    entry.startedAt = HistoryEntry::fromUnix(
        std::chrono::duration<double>(logged.started.time_since_epoch()).count());
    entry.exitCode = logged.exitCode;
    entry.duration = 0.5;
    entry.session = "pane";
    return entry;
}

std::vector<HistoryEntry> recordedLog(PaneView* pane) {
    std::vector<HistoryEntry> entries;
    for (const auto& logged : sessionOf(pane).history().entries())
        entries.push_back(recorded(logged));
    return entries;
}

// A timeline state over the given history whose live index covers the open windows.
std::shared_ptr<TimelineState> stateOver(std::vector<HistoryEntry> history) {
    TimelineState::Dependencies dependencies;
    dependencies.readHistory = [history](std::int64_t) { return history; };
    dependencies.localHost = "here";
    dependencies.mainQueue = [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    };
    dependencies.openPanes = [] { return std::make_shared<LivePaneIndex>(openWindows()); };
    dependencies.copyText = [](const std::string&) {};
    dependencies.home = "/nonexistent";
    dependencies.now = [] { return 0.0; };
    auto state = TimelineState::make(std::move(dependencies));
    state->reload();
    EXPECT_TRUE(spinUntil([&] { return !state->loading(); }, std::chrono::seconds(10)));
    return state;
}

// Whether a command output holding the text is in the scrolled viewport's first rows.
bool showsOutput(PaneView* pane, const std::string& text) {
    constexpr std::int64_t rowsLooked = 8;
    for (std::int64_t row = 0; row < rowsLooked; ++row) {
        const auto output = pane->surfaceSession()->commandOutput(0, row);
        if (output && output->find(text) != std::string::npos) return true;
    }
    return false;
}

const OmbryLibrary::Timeline::Item& itemFor(const TimelineState& state, std::string_view command) {
    for (const auto& item : state.timeline().items())
        if (item.entry.command == command) return item;
    throw std::runtime_error("no item for " + std::string(command));
}

}  // namespace

TEST(LivePaneIndexDisplayTest, JumpFocusesThePaneAndScrollsToTheCommandsBlock) {
    ShellWindow shell("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    PaneView* first = shell.pane;
    ASSERT_TRUE(ShellWindow::run(first, "echo marker-$((6*7))"));
    ASSERT_TRUE(ShellWindow::run(first, "seq 1000 1080"));
    ASSERT_TRUE(ShellWindow::run(first, "true"));
    shell.tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* second = shell.tab->focused();
    ASSERT_NE(second, first);
    ASSERT_TRUE(ShellWindow::waitForPrompt(second));
    ASSERT_FALSE(showsOutput(first, "marker-42"));

    const auto history = recordedLog(first);
    ASSERT_EQ(history.size(), 3U);
    LivePaneIndex index(openWindows());
    const auto hit = index.paneHit(history[0]);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->pane, first);
    EXPECT_EQ(hit->index, 0U);
    EXPECT_EQ(hit->count, 3U);
    // Exact match only: trailing spaces or another millisecond find nothing.
    HistoryEntry spaced = history[0];
    spaced.command += " ";
    EXPECT_FALSE(index.paneHit(spaced));
    HistoryEntry later = history[0];
    later.startedAt += 0.001;
    EXPECT_FALSE(index.paneHit(later));

    // A command run after the index was built is counted from the end of the log.
    ASSERT_TRUE(ShellWindow::run(first, "echo after"));
    EXPECT_TRUE(index.showCommand(history[0]));
    EXPECT_EQ(shell.tab->focused(), first);
    EXPECT_TRUE(showsOutput(first, "marker-42"));
}

// A pane whose tab was moved into another window's group, behind that window's own tab, is
// found, and the jump selects its tab there.
TEST(LivePaneIndexDisplayTest, APaneInATabMovedIntoAnotherWindowIsFoundAndShown) {
    ShellWindow front("bash");
    ShellWindow moved("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(front.pane));
    ASSERT_TRUE(ShellWindow::waitForPrompt(moved.pane));
    ASSERT_TRUE(ShellWindow::run(moved.pane, "echo moved-$((6*7))"));
    front.window->addTabbedWindow(moved.window, TabbedWindow::Order::above);
    ASSERT_EQ(moved.window->tabGroup(), front.window->tabGroup());
    front.window->makeKeyAndOrderFront();
    ASSERT_TRUE(
        spinUntil([&] { return front.window->tabGroup()->selectedWindow() == front.window; }));

    const auto history = recordedLog(moved.pane);
    ASSERT_EQ(history.size(), 1U);
    LivePaneIndex index(openWindows());
    const auto hit = index.paneHit(history[0]);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->window, moved.window);
    EXPECT_EQ(hit->pane, moved.pane);
    EXPECT_TRUE(index.showCommand(history[0]));
    EXPECT_EQ(front.window->tabGroup()->selectedWindow(), moved.window);
    EXPECT_EQ(moved.tab->focused(), moved.pane);
}

TEST(LivePaneIndexDisplayTest, ClearedScrollbackGivesTheBlockClearedText) {
    ShellWindow shell("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    ASSERT_TRUE(ShellWindow::run(shell.pane, "echo gone"));
    ASSERT_TRUE(ShellWindow::run(shell.pane, "clear && printf '\\e[3J'"));
    ASSERT_TRUE(spinUntil([&] { return !viewportShows(shell.pane, "echo gone"); },
                          std::chrono::seconds(5)));

    auto state = stateOver(recordedLog(shell.pane));
    state->jump(itemFor(*state, "echo gone"));
    EXPECT_EQ(state->status(), TimelineState::Texts::blockCleared);
    EXPECT_TRUE(state->isLaneLive(0));
}

TEST(LivePaneIndexDisplayTest, ClosedPaneFailsTheJumpAndAfterAReloadHasNoHit) {
    auto shell = std::make_unique<ShellWindow>("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell->pane));
    ASSERT_TRUE(ShellWindow::run(shell->pane, "echo closing"));
    const auto history = recordedLog(shell->pane);
    auto state = stateOver(history);
    LivePaneIndex index(openWindows());
    ASSERT_TRUE(index.paneHit(history[0]));

    shell.reset();
    ASSERT_TRUE(spinUntil([] { return openWindows().empty(); }, std::chrono::seconds(10)));
    // Closed after the reload: the hit remains, the jump fails.
    EXPECT_TRUE(index.paneHit(history[0]));
    EXPECT_FALSE(index.showCommand(history[0]));
    state->jump(itemFor(*state, "echo closing"));
    EXPECT_EQ(state->status(), TimelineState::Texts::blockCleared);

    state->reload();
    ASSERT_TRUE(spinUntil([&] { return !state->loading(); }, std::chrono::seconds(10)));
    state->jump(itemFor(*state, "echo closing"));
    EXPECT_EQ(state->status(), TimelineState::Texts::paneClosed);
    EXPECT_FALSE(state->isLaneLive(0));
}
