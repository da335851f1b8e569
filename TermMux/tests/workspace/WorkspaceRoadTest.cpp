// Every pane takes one road, with real /bin/sh programs and the test's thread as the main loop:
// a window's and a tab's first pane, a saved shape's panes and a layout template's are spawned by
// the workspace's spawner, heard by the observers (the tab first, then its panes), then started;
// undoing a template ends the idle panes it made and keeps one a person typed into; a pane whose
// shell exited closes itself, its neighbour taking the focus.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/LineSpawner.h"
#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/PaneRuntime.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/Workspace.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using OmbryLibrary::LayoutTemplate;
using TermMux::PaneLaunchRequest;
using TermMux::PaneSpawnSpec;
using TermMux::TabModel;
using TermMux::WorkspacePane;
using TermMux::Testing::LineSpawner;
using TermMux::Testing::nameOf;
using TermMux::Testing::programOf;
using TermMux::Testing::TestMainLoop;
using TermMux::Testing::titlesThenWaits;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

// What the observers of the workspace and of its tabs hear, in order.
struct Heard final : TermMux::TabObserver, TermMux::WorkspaceObserver {
    // Gathers what both the workspace and its tabs report, in one list, so the order between the
    // two is checked too. The cases clear it between steps to compare just the next step's calls.
    std::vector<std::string> said;
    std::vector<std::string> titles;
    // Makes paneAdded() throw after it has recorded its line, so the failed attempt still shows in
    // the list.
    bool throwsOnAdd = false;
    void tabOpened(TabModel& tab, TermMux::WindowId) override {
        said.push_back("tab opened");
        // The workspace reports tabs and each tab reports its own panes. Joining the tab here, as
        // it opens, is early enough to hear even its first pane being added.
        tab.addObserver(*this);
    }
    void tabClosed(TabModel& tab) override {
        said.push_back("tab closed");
        tab.removeObserver(*this);
    }
    void paneAdded(WorkspacePane& pane, WorkspacePane*) override {
        // A pane without a runtime has no program yet, so "not started" pins that observers hear
        // of a pane before its program begins.
        said.push_back("added " + nameOf(&pane) + (pane.runtime() ? " running" : " not started"));
        if (throwsOnAdd) throw std::runtime_error("no view");
    }
    void paneLeft(WorkspacePane& pane) override { said.push_back("left " + nameOf(&pane)); }
    void focusMoved(WorkspacePane*, WorkspacePane* now) override {
        said.push_back("focus " + nameOf(now));
    }
    void paneExited(WorkspacePane& pane, const TermMux::PaneExit& exit) override {
        // There are two texts only: an outcome other than close is written down as keeping the
        // banner.
        said.push_back(nameOf(&pane) + (exit.outcome == TermMux::PaneExit::Outcome::close
                                            ? " closes"
                                            : " keeps its banner"));
    }
    void lastPaneClosed(WorkspacePane& pane) override { said.push_back("last " + nameOf(&pane)); }
    void hostEvent(WorkspacePane& pane, const TermMux::PaneEventMailbox::Message& message) override {
        // Titles go to a list of their own, because they arrive whenever a program prints them and
        // would upset the exact sequences expected of the other list.
        if (auto* title = message.host.event.as<TermSession::Event::TitleChanged>())
            titles.push_back(nameOf(&pane) + " " + title->title);
    }
};

struct WorkspaceRoadTest : ::testing::Test {
    // The order of these members matters: the workspace is built from the loop and the spawner and
    // is destroyed before them. The recorder, declared last, is destroyed first, so TearDown() has
    // to detach it while the workspace still stands.
    TestMainLoop loop;
    LineSpawner spawner;
    TermMux::Workspace workspace{loop.poster(), &spawner};
    Heard heard;
    void SetUp() override { workspace.addObserver(heard); }
    void TearDown() override {
        workspace.removeObserver(heard);
        // The recorder joined every tab it heard open, so leaving the workspace alone is not
        // enough: each tab still open would keep a reference to it.
        for (const auto window : workspace.windows())
            for (TabModel* tab : workspace.tabs(window)) tab->removeObserver(heard);
    }
    static PaneLaunchRequest in(const std::string& folder) {
        PaneLaunchRequest request;
        request.directory = folder;
        return request;
    }
    // Sets both folder and name: "left" gives the directory "/left" and the name "left".
    static PaneSpawnSpec named(const std::string& name) {
        PaneSpawnSpec spec;
        spec.request = in("/" + name);
        spec.name = name;
        return spec;
    }
};

}  // namespace

TEST_F(WorkspaceRoadTest, AWindowsAndATabsFirstPaneAreSpawnedHeardThenStarted) {
    spawner.lines = {titlesThenWaits, titlesThenWaits};
    TabModel& tab = workspace.openWindow(in("first"));
    WorkspacePane* first = tab.tree().panes().front();
    EXPECT_EQ(heard.said, (std::vector<std::string>{"tab opened", "added first not started"}));
    EXPECT_TRUE(tab.owns(*first));
    EXPECT_EQ(tab.focused(), first);
    // There was no runtime when the pane was heard and there is one now, so the start falls
    // between that notification and the return of openWindow().
    ASSERT_NE(first->runtime(), nullptr);

    const TermMux::WindowId window = *workspace.windowOf(tab);
    // Position 5 lies past the end of a window with one tab, so the new tab lands last, at index
    // 1, and the first one stays selected.
    TabModel& second = workspace.openTab(window, 5, in("second"));
    EXPECT_EQ(workspace.tabs(window), (std::vector<TabModel*>{&tab, &second}));
    EXPECT_EQ(workspace.selected(window), &tab);
    EXPECT_EQ(spawner.requests.size(), 2u);
    EXPECT_EQ(spawner.requests.back().directory, std::optional<std::string>("second"));
    // The second program is typed to only after the first title has arrived. Typed to together,
    // the two shells could answer in either order.
    programOf(*first).type("one\n");
    ASSERT_TRUE(loop.runUntil([&] { return heard.titles.size() == 1; }));
    programOf(*second.tree().panes().front()).type("two\n");
    ASSERT_TRUE(loop.runUntil([&] { return heard.titles.size() == 2; }));
    EXPECT_EQ(heard.titles, (std::vector<std::string>{"first one", "second two"}));
    // The window is checked before anything is spawned: the spawner's count is still 2 after the
    // throw.
    EXPECT_THROW(workspace.openTab(window + 100, 0, in("nowhere")), std::out_of_range);
    EXPECT_EQ(spawner.requests.size(), 2u);
}

TEST_F(WorkspaceRoadTest, ATabWhosePaneCannotBeMadeOrShownIsNotLeftOpen) {
    // With the spawner refusing, the failure comes before any tab is announced, so the observers
    // hear nothing at all.
    spawner.refuses = true;
    EXPECT_THROW(workspace.openWindow(in("refused")), std::runtime_error);
    EXPECT_TRUE(heard.said.empty());
    EXPECT_TRUE(workspace.windows().empty());

    spawner.refuses = false;
    // Here the pane is made and the failure comes from an observer, after "tab opened" was said.
    // The tab therefore has to be announced closed as well, or observers would keep a tab that is
    // gone.
    heard.throwsOnAdd = true;
    EXPECT_THROW(workspace.openWindow(in("unshown")), std::runtime_error);
    EXPECT_EQ(heard.said,
              (std::vector<std::string>{"tab opened", "added unshown not started", "tab closed"}));
    EXPECT_TRUE(workspace.windows().empty());
    EXPECT_EQ(workspace.tabCount(), 0u);

    // A missing spawner is a logic_error, which tells it apart from the runtime_error of a spawner
    // that refuses.
    TermMux::Workspace withoutSpawner{loop.poster()};
    EXPECT_THROW(withoutSpawner.openWindow(in("none")), std::logic_error);
}

TEST_F(WorkspaceRoadTest, ASavedShapeOpensAndTakesOverATabThroughTheModel) {
    using Specs = TabModel::SpawnShape;
    // Only the left pane gets a colour, to show that it travels from the spec to the pane made
    // from it.
    PaneSpawnSpec left = named("left");
    left.color = OmbryLibrary::PaneColor::green;
    spawner.lines = {titlesThenWaits, titlesThenWaits};
    TabModel& tab = workspace.openWindow(
        Specs::split(LayoutAxis::horizontal, 0.3, Specs::leaf(left), Specs::leaf(named("right"))));
    // Every pane is heard before any program starts, in leaf order.
    EXPECT_EQ(heard.said, (std::vector<std::string>{"tab opened", "added left not started",
                                                    "added right not started"}));
    const auto panes = tab.tree().panes();
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0]->color, OmbryLibrary::PaneColor::green);
    using Shape = TabModel::History::Snapshot;
    EXPECT_EQ(tab.tree().shape(), Shape::split(LayoutAxis::horizontal, 0.3, Shape::leaf(panes[0]),
                                               Shape::leaf(panes[1])));
    EXPECT_EQ(tab.focused(), panes[0]);
    programOf(*panes[1]).type("restored\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty(); }));
    EXPECT_EQ(heard.titles, std::vector<std::string>{"right restored"});

    // Declined once every pane is made: the new panes end, the tab stays as it was.
    heard.said.clear();
    // A weak pointer, so that the test itself does not keep the pane alive and its expiry later
    // shows that the last owner let go.
    const std::weak_ptr<WorkspacePane> keptLeft = panes[0]->weak_from_this();
    // The second argument is asked for consent, and its false makes restore() return no panes. The
    // observers' list stays empty, so a declined pane is never announced.
    EXPECT_TRUE(tab.restore(Specs::leaf(named("declined")), [] { return false; }).empty());
    EXPECT_EQ(tab.tree().panes(), panes);
    EXPECT_TRUE(heard.said.empty());

    const auto taken = tab.restore(Specs::leaf(named("alone")));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(tab.tree().panes(), taken);
    // The old panes leave first, and the focus moves to the new pane before that pane is reported
    // as added. An observer must cope with a focused pane it has not yet heard of.
    EXPECT_EQ(heard.said, (std::vector<std::string>{"left left", "left right", "focus alone",
                                                    "added alone not started"}));
    EXPECT_TRUE(keptLeft.expired());
    EXPECT_EQ(tab.focused(), taken.front());
    EXPECT_NE(taken.front()->runtime(), nullptr);
}

TEST_F(WorkspaceRoadTest, AnUndoneTemplateEndsItsIdlePanesAndKeepsOneTypedInto) {
    TabModel& tab = workspace.openWindow(in("first"));
    WorkspacePane* first = tab.tree().panes().front();
    heard.said.clear();
    // The grid has four places and the tab already fills one with its own pane, so three are
    // spawned. All of it is one step of the undo stack.
    const auto spawned = tab.applyTemplate(LayoutTemplate::grid, bounds);
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(heard.said, std::vector<std::string>(3, "added / not started"));
    EXPECT_EQ(tab.tree().panes().size(), 4u);
    EXPECT_EQ(tab.history().undoStack().size(), 1u);
    EXPECT_EQ(tab.spawnedByChange().count(1), 1u);
    // All three get the same setting, so the input flag set next is the only difference the test
    // makes between the first pane and the other two.
    for (WorkspacePane* pane : spawned) programOf(*pane).setIntegrated(true);
    spawned[0]->receivedInput = true;
    // Each shell sits idle in front of its terminal, nothing run.
    ASSERT_TRUE(loop.runUntil([&] { return TabModel::isIdleShell(*spawned[2]); }));
    ASSERT_TRUE(loop.runUntil([&] { return TabModel::isIdleShell(*spawned[1]); }));
    EXPECT_FALSE(TabModel::isIdleShell(*spawned[0]));
    const std::weak_ptr<WorkspacePane> idle = spawned[1]->weak_from_this();

    heard.said.clear();
    ASSERT_TRUE(tab.undo());
    // Of four panes the two idle ones end, leaving the original and the one marked as typed into.
    EXPECT_EQ(tab.tree().panes(), (std::vector<WorkspacePane*>{first, spawned[0]}));
    EXPECT_EQ(heard.said, std::vector<std::string>(2, "left /"));
    EXPECT_TRUE(idle.expired());
    EXPECT_TRUE(tab.spawnedByChange().empty());
    // Redone, the panes left are laid out again; none ends.
    ASSERT_TRUE(tab.redo());
    // Redo spawns no replacements for the ended panes: 4 - 2 = 2 remain. The second redo fails
    // because a single change had been undone.
    EXPECT_EQ(tab.tree().panes().size(), 2u);
    EXPECT_FALSE(tab.redo());
}

TEST_F(WorkspaceRoadTest, APaneWhoseShellExitedClosesItselfAndItsNeighbourTakesTheFocus) {
    TabModel& tab = workspace.openWindow(in("first"));
    WorkspacePane* first = tab.tree().panes().front();
    // Set after the window is open, so the exiting program goes to the split's pane and not to the
    // first one.
    spawner.lines = {"exit 0"};
    WorkspacePane* ended = tab.split(first, in("ended"), LayoutAxis::horizontal);
    tab.focus(ended);
    const std::weak_ptr<WorkspacePane> weakEnded = ended->weak_from_this();
    // A quick end keeps the pane with its banner.
    ASSERT_TRUE(loop.runUntil([&] { return heard.said.back() == "ended keeps its banner"; }));
    EXPECT_TRUE(tab.tree().contains(ended));

    // A clean end after a long run (as the runtime hands it over) closes it; the pane beside it
    // on the left takes the focus.
    heard.said.clear();
    // The exit is handed over directly with a run time one second above the quick limit, which
    // spares the test a real wait. Status 0 alone would not do: the same clean exit, when quick,
    // kept its pane.
    tab.paneExited(*ended, 0, TermMux::PaneExit::quickExitSeconds + 1);
    EXPECT_EQ(heard.said,
              (std::vector<std::string>{"ended closes", "left ended", "focus first"}));
    EXPECT_TRUE(weakEnded.expired());
    EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{first});
    EXPECT_EQ(tab.focused(), first);

    // The last pane stays in the tree, its program ended: its window decides.
    heard.said.clear();
    tab.paneExited(*first, 0, TermMux::PaneExit::quickExitSeconds + 1);
    EXPECT_EQ(heard.said, (std::vector<std::string>{"first closes", "last first"}));
    EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{first});
}
