// The workspace through its own interface: tabs opened into windows, closed with their panes,
// moved between windows with their panes alive, their order and selection, and what its
// observers hear. Counting sessions count each pane's end; one case runs a real shell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/ShellPaneSession.h"
#include "TermMux/workspace/Workspace.h"

using TermMux::TabModel;
using TermMux::WindowId;
using TermMux::Workspace;
using TermMux::Testing::countedPane;
using TermMux::Testing::nameOf;
using Calls = TermMux::Testing::SessionCalls;

namespace {

// A tab is named by its first pane's name.
std::string tabName(const TabModel& tab) {
    return nameOf(tab.tree().panes().front());
}

// Every notification, in order, as text; a closed tab is read while it is still alive.
struct Recorder final : TermMux::WorkspaceObserver {
    std::vector<std::string> heard;
    void windowOpened(WindowId window) override {
        heard.push_back("window " + std::to_string(window) + " opened");
    }
    void windowClosed(WindowId window) override {
        heard.push_back("window " + std::to_string(window) + " closed");
    }
    void tabOpened(TabModel& tab, WindowId window) override {
        heard.push_back("tab " + tabName(tab) + " opened in " + std::to_string(window));
    }
    void tabClosed(TabModel& tab) override { heard.push_back("tab " + tabName(tab) + " closed"); }
    void tabMoved(TabModel& tab, WindowId from, WindowId to) override {
        heard.push_back("tab " + tabName(tab) + " moved " + std::to_string(from) + ">" +
                        std::to_string(to));
    }
};

// The window's tabs by name, the selected one in brackets.
std::string layout(const Workspace& workspace, WindowId window) {
    std::string out;
    for (TabModel* tab : workspace.tabs(window)) {
        if (!out.empty()) out += " ";
        out += tab == workspace.selected(window) ? "[" + tabName(*tab) + "]" : tabName(*tab);
    }
    return out;
}

// A pane whose end is counted: ended once its session was told to end and is gone.
struct Counted {
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    bool ended() const { return calls->terminated == 1 && calls->destroyed == 1; }
    bool alive() const { return calls->terminated == 0 && calls->destroyed == 0; }
};

}  // namespace

TEST(WorkspaceTest, OpensTabsInOrderIntoWindowsOldestFirst) {
    Workspace workspace;
    Recorder recorder;
    workspace.addObserver(recorder);
    TabModel& a = workspace.openWindow(countedPane("a"));
    const WindowId one = *workspace.windowOf(a);
    workspace.openTab(one, 1, countedPane("c"));
    workspace.openTab(one, 1, countedPane("b"));
    workspace.openTab(one, 99, countedPane("d"));  // past the end: last
    TabModel& e = workspace.openWindow(countedPane("e"));
    const WindowId two = *workspace.windowOf(e);

    EXPECT_NE(one, two);
    EXPECT_EQ(workspace.windows(), (std::vector<WindowId>{one, two}));
    // The first tab of a window is selected; later ones wait for select().
    EXPECT_EQ(layout(workspace, one), "[a] b c d");
    EXPECT_EQ(layout(workspace, two), "[e]");
    EXPECT_EQ(workspace.tabCount(), 5u);
    const std::string w1 = std::to_string(one), w2 = std::to_string(two);
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"window " + w1 + " opened", "tab a opened in " + w1,
                                        "tab c opened in " + w1, "tab b opened in " + w1,
                                        "tab d opened in " + w1, "window " + w2 + " opened",
                                        "tab e opened in " + w2}));
    workspace.removeObserver(recorder);
}

TEST(WorkspaceTest, RefusesANullPaneAndAWindowNotOpenWithoutChangingAnything) {
    Workspace workspace;
    TabModel& a = workspace.openWindow(countedPane("a"));
    const WindowId one = *workspace.windowOf(a);
    EXPECT_THROW(workspace.openWindow(nullptr), std::invalid_argument);
    EXPECT_THROW(workspace.openTab(one, 0, nullptr), std::invalid_argument);
    EXPECT_THROW(workspace.openTab(one + 7, 0, countedPane("x")), std::out_of_range);
    EXPECT_THROW(workspace.moveTab(a, one + 7, 0), std::out_of_range);
    TabModel stray(countedPane("stray"));
    EXPECT_THROW(workspace.moveTab(stray, one, 0), std::out_of_range);
    EXPECT_THROW(workspace.moveTabToNewWindow(stray), std::out_of_range);
    workspace.closeTab(stray);  // not here: nothing
    workspace.select(stray);
    EXPECT_EQ(workspace.windowOf(stray), std::nullopt);
    EXPECT_EQ(workspace.windows(), (std::vector<WindowId>{one}));
    EXPECT_EQ(layout(workspace, one), "[a]");
    EXPECT_TRUE(workspace.tabs(one + 7).empty());
    EXPECT_EQ(workspace.selected(one + 7), nullptr);
}

TEST(WorkspaceTest, ClosingATabEndsItsPanesMovesTheSelectionAndClosesAnEmptyWindow) {
    Workspace workspace;
    Counted a, b, c, e, split;
    TabModel& tabA = workspace.openWindow(countedPane("a", a.calls));
    const WindowId one = *workspace.windowOf(tabA);
    TabModel& tabB = workspace.openTab(one, 1, countedPane("b", b.calls));
    ASSERT_EQ(tabB.split(tabB.focused(), countedPane("b2", split.calls),
                         OmbryLibrary::LayoutAxis::horizontal),
              nullptr);
    TabModel& tabC = workspace.openTab(one, 2, countedPane("c", c.calls));
    TabModel& tabE = workspace.openTab(one, 3, countedPane("e", e.calls));
    Recorder recorder;
    workspace.addObserver(recorder);

    // The selected tab closes: the one now in its place is selected, else the last one.
    workspace.select(tabB);
    workspace.closeTab(tabB);
    EXPECT_TRUE(b.ended());
    EXPECT_TRUE(split.ended());
    EXPECT_TRUE(a.alive());
    EXPECT_TRUE(c.alive());
    EXPECT_EQ(layout(workspace, one), "a [c] e");
    workspace.select(tabE);
    workspace.closeTab(tabE);
    EXPECT_EQ(layout(workspace, one), "a [c]");
    // Closing an unselected tab keeps the selection.
    workspace.closeTab(tabA);
    EXPECT_EQ(layout(workspace, one), "[c]");

    workspace.closeTab(tabC);
    EXPECT_TRUE(a.ended());
    EXPECT_TRUE(c.ended());
    EXPECT_TRUE(e.ended());
    EXPECT_TRUE(workspace.windows().empty());
    EXPECT_EQ(workspace.tabCount(), 0u);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{
                                  "tab b closed", "tab e closed", "tab a closed", "tab c closed",
                                  "window " + std::to_string(one) + " closed"}));
    workspace.removeObserver(recorder);
}

TEST(WorkspaceTest, MovingATabKeepsItsPanesAndClosesTheWindowItLeftEmpty) {
    Workspace workspace;
    Counted a, b, e;
    TabModel& tabA = workspace.openWindow(countedPane("a", a.calls));
    const WindowId one = *workspace.windowOf(tabA);
    TabModel& tabB = workspace.openTab(one, 1, countedPane("b", b.calls));
    TabModel& tabE = workspace.openWindow(countedPane("e", e.calls));
    const WindowId two = *workspace.windowOf(tabE);
    Recorder recorder;
    workspace.addObserver(recorder);

    workspace.moveTab(tabB, two, 0);
    EXPECT_EQ(layout(workspace, one), "[a]");
    EXPECT_EQ(layout(workspace, two), "b [e]");
    EXPECT_EQ(&tabB, workspace.tabs(two).front());  // the same model: nothing was rebuilt
    // The last tab of window one leaves: the window closes, the tab and its pane live on.
    workspace.moveTab(tabA, two, 99);
    EXPECT_EQ(workspace.windows(), (std::vector<WindowId>{two}));
    EXPECT_EQ(layout(workspace, two), "b [e] a");
    // Within its window a move is a reorder; to its own place it is nothing.
    workspace.moveTab(tabA, two, 0);
    workspace.moveTab(tabA, two, 0);
    EXPECT_EQ(layout(workspace, two), "a b [e]");
    // Out into a window of its own; a tab alone stays where it is.
    const WindowId three = workspace.moveTabToNewWindow(tabE);
    EXPECT_EQ(layout(workspace, three), "[e]");
    EXPECT_EQ(layout(workspace, two), "a [b]");
    EXPECT_EQ(workspace.moveTabToNewWindow(tabE), three);
    EXPECT_EQ(workspace.windows(), (std::vector<WindowId>{two, three}));

    EXPECT_TRUE(a.alive());
    EXPECT_TRUE(b.alive());
    EXPECT_TRUE(e.alive());
    const std::string w1 = std::to_string(one), w2 = std::to_string(two),
                      w3 = std::to_string(three);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{
                                  "tab b moved " + w1 + ">" + w2, "tab a moved " + w1 + ">" + w2,
                                  "window " + w1 + " closed", "tab a moved " + w2 + ">" + w2,
                                  "window " + w3 + " opened", "tab e moved " + w2 + ">" + w3}));
    workspace.removeObserver(recorder);
}

TEST(WorkspaceTest, ItsEndClosesEveryTabWithItsPanesTellingTheObservers) {
    Counted a, b, c;
    Recorder recorder;
    WindowId one = 0, two = 0;
    {
        Workspace workspace;
        TabModel& tabA = workspace.openWindow(countedPane("a", a.calls));
        one = *workspace.windowOf(tabA);
        workspace.openTab(one, 1, countedPane("b", b.calls));
        two = *workspace.windowOf(workspace.openWindow(countedPane("c", c.calls)));
        workspace.addObserver(recorder);
    }
    EXPECT_TRUE(a.ended());
    EXPECT_TRUE(b.ended());
    EXPECT_TRUE(c.ended());
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"tab a closed", "tab b closed",
                                        "window " + std::to_string(one) + " closed", "tab c closed",
                                        "window " + std::to_string(two) + " closed"}));
}

TEST(WorkspaceTest, AnObserverMayStopListeningWhileItIsTold) {
    Workspace workspace;
    struct Leaving final : TermMux::WorkspaceObserver {
        Workspace* workspace = nullptr;
        int told = 0;
        void tabClosed(TabModel&) override {
            ++told;
            workspace->removeObserver(*this);
        }
    } leaving;
    leaving.workspace = &workspace;
    Recorder after;
    workspace.addObserver(leaving);
    workspace.addObserver(after);
    TabModel& a = workspace.openWindow(countedPane("a"));
    const WindowId one = *workspace.windowOf(a);
    workspace.openTab(one, 1, countedPane("b"));
    workspace.closeTab(a);
    workspace.closeTab(*workspace.tabs(one).front());
    EXPECT_EQ(leaving.told, 1);
    EXPECT_EQ(after.heard.back(), "window " + std::to_string(one) + " closed");
    EXPECT_EQ(std::count(after.heard.begin(), after.heard.end(), "tab a closed"), 1);
    workspace.removeObserver(after);
}

TEST(WorkspaceShellTest, AShellKeepsRunningThroughMovesAndEndsWithItsTab) {
    auto shellSession = std::make_shared<TermMux::Testing::ShellSession>();
    const auto seen = shellSession->seen;
    Workspace workspace;
    TabModel& home = workspace.openWindow(countedPane("home"));
    TabModel& shellTab = workspace.openTab(*workspace.windowOf(home), 1,
                                           std::make_shared<TermMux::WorkspacePane>(shellSession));
    shellSession->start({}, {});
    shellSession->type("echo first-$((2*3))\n");
    ASSERT_TRUE(seen->waitFor([&] { return seen->output.find("first-6") != std::string::npos; }))
        << seen->output;

    // Out to a window of its own, and its first window closed behind it.
    workspace.moveTabToNewWindow(shellTab);
    workspace.closeTab(home);
    shellSession->type("echo moved-$((6*7))\n");
    EXPECT_TRUE(seen->waitFor([&] { return seen->output.find("moved-42") != std::string::npos; }))
        << seen->output;
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_FALSE(seen->exit.has_value());
    }

    workspace.closeTab(shellTab);
    EXPECT_TRUE(seen->waitFor([&] { return seen->exit.has_value(); }));
    std::lock_guard lock(seen->mutex);
    ASSERT_TRUE(seen->exit.has_value());
    EXPECT_TRUE(WIFSIGNALED(*seen->exit) && WTERMSIG(*seen->exit) == SIGHUP) << *seen->exit;
}

// What shows a tab: the workspace keeps it and hands it back.
struct Host final : TermMux::TabHost {};

// The windows in front of the user and what shows each tab, through a tab dragged into another
// window, one torn off into a window of its own, a window brought to the front and one closed:
// the shown windows front to back, each one's selected tab first, every pane's tab, and every
// tab's host wherever the tab goes.
TEST(WorkspaceTest, ShownWindowsPanesTabsAndHostsFollowMovesAndCloses) {
    Workspace workspace;
    TabModel& tabA = workspace.openWindow(countedPane("a"));
    const WindowId one = *workspace.windowOf(tabA);
    auto second = countedPane("a2");
    const TermMux::WorkspacePane* a2 = second.get();
    ASSERT_EQ(tabA.split(tabA.tree().panes().front(), std::move(second),
                         OmbryLibrary::LayoutAxis::horizontal),
              nullptr);
    TabModel& tabB = workspace.openTab(one, 1, countedPane("b"));
    TabModel& tabC = workspace.openWindow(countedPane("c"));
    const WindowId two = *workspace.windowOf(tabC);
    Host hostA, hostB, hostC;
    workspace.setHost(tabA, &hostA);
    workspace.setHost(tabB, &hostB);
    workspace.setHost(tabC, &hostC);
    const auto names = [&workspace] {
        std::string out;
        for (TabModel* tab : workspace.shownTabs()) out += (out.empty() ? "" : " ") + tabName(*tab);
        return out;
    };

    // Opened, not yet in front of the user.
    EXPECT_TRUE(workspace.shownWindows().empty());
    EXPECT_EQ(names(), "");
    workspace.raise(one);
    workspace.raise(two);
    workspace.raise(one + two + 7);  // not open: nothing
    EXPECT_EQ(workspace.shownWindows(), (std::vector<WindowId>{two, one}));
    workspace.select(tabB);
    EXPECT_EQ(names(), "c b a");  // each window's selected tab first
    EXPECT_EQ(workspace.tabOf(*a2), &tabA);
    EXPECT_EQ(workspace.tabOf(*tabC.tree().panes().front()), &tabC);

    // Dragged into window two: its host and panes go with it; the window it left stays shown.
    workspace.moveTab(tabA, two, 0);
    EXPECT_EQ(workspace.tabOf(*a2), &tabA);
    EXPECT_EQ(workspace.hostOf(tabA), &hostA);
    EXPECT_EQ(names(), "c a b");
    workspace.raise(one);
    EXPECT_EQ(names(), "b c a");

    // Torn off: a window of its own, shown once raised, in front; hidden, out of sight until
    // raised again.
    const WindowId three = workspace.moveTabToNewWindow(tabA);
    EXPECT_EQ(names(), "b c");
    workspace.raise(three);
    EXPECT_EQ(names(), "a b c");
    workspace.hide(three);
    EXPECT_EQ(names(), "b c");
    workspace.raise(three);
    EXPECT_EQ(workspace.shownWindows(), (std::vector<WindowId>{three, one, two}));
    EXPECT_EQ(workspace.hostOf(tabA), &hostA);

    // Window one closes with its last tab: out of the shown windows. A tab not here has no host
    // and none is kept for it, and its pane is in no tab here.
    workspace.closeTab(tabB);
    EXPECT_EQ(workspace.shownWindows(), (std::vector<WindowId>{three, two}));
    EXPECT_EQ(names(), "a c");
    TabModel stray(countedPane("stray"));
    workspace.setHost(stray, &hostB);
    EXPECT_EQ(workspace.hostOf(stray), nullptr);
    EXPECT_EQ(workspace.tabOf(*stray.tree().panes().front()), nullptr);
    EXPECT_EQ(workspace.hostOf(tabC), &hostC);
}
