// The tab model's rearrangements the user can undo, with real /bin/sh programs: each undoable
// command records the shape before it and is heard; a plain one or one that changes nothing
// records nothing; the workspace moves panes between tabs (to another tab, to a new window, an
// exchange), their programs running on and each tab hearing its part, and undoes and redoes
// them, pulling a pane back from the tab it moved to.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/LineSpawner.h"
#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/Workspace.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::PaneLaunchRequest;
using TermMux::SplitDirection;
using TermMux::TabModel;
using TermMux::WorkspacePane;
using TermMux::Testing::LineSpawner;
using TermMux::Testing::nameOf;
using TermMux::Testing::programOf;
using TermMux::Testing::TestMainLoop;
using TermMux::Testing::titlesThenWaits;
using Edit = TabModel::Edit;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

// Sets the title to every line it reads, until its input ends.
const std::string titlesEachLine =
    R"(while read title; do printf '\033]2;%s\007' "$title"; done)";

// What one tab's observers hear of rearrangements and panes moving, in order.
struct Moves final : TermMux::TabObserver {
    std::vector<std::string> said;
    std::vector<std::string> titles;
    void layoutRecorded() override { said.push_back("recorded"); }
    void paneGivenUp(WorkspacePane& pane) override { said.push_back("given up " + nameOf(&pane)); }
    void paneArrived(WorkspacePane& pane) override { said.push_back("arrived " + nameOf(&pane)); }
    void shapePutBack() override { said.push_back("put back"); }
    void paneLeft(WorkspacePane& pane) override { said.push_back("left " + nameOf(&pane)); }
    void focusMoved(WorkspacePane*, WorkspacePane* now) override {
        said.push_back("focus " + nameOf(now));
    }
    void hostEvent(WorkspacePane& pane,
                   const TermMux::PaneEventMailbox::Message& message) override {
        if (auto* title = message.host.event.as<TermSession::Event::TitleChanged>())
            titles.push_back(nameOf(&pane) + " " + title->title);
    }
};

PaneLaunchRequest in(const std::string& folder) {
    PaneLaunchRequest request;
    request.directory = folder;
    return request;
}

struct TabRearrangementTest : ::testing::Test {
    TestMainLoop loop;
    LineSpawner spawner;
    TermMux::Workspace workspace{loop.poster(), &spawner};
    Moves heard;
    Moves heardThere;
    std::vector<TabModel*> observed;
    // A window's tab of two panes side by side, named after their folders, the second focused.
    TabModel& twoPanes(const std::string& first, const std::string& second) {
        TabModel& tab = workspace.openWindow(in(first));
        tab.focus(tab.split(tab.tree().panes().front(), in(second), LayoutAxis::horizontal));
        return tab;
    }
    void observe(TabModel& tab, Moves& moves) {
        tab.addObserver(moves);
        observed.push_back(&tab);
    }
    void TearDown() override {
        for (TabModel* tab : observed) {
            tab->removeObserver(heard);
            tab->removeObserver(heardThere);
        }
    }
};

}  // namespace

TEST_F(TabRearrangementTest, EachUndoableCommandIsRecordedHeardAndUndoneThroughTheWorkspace) {
    struct Case {
        const char* name;
        std::function<bool(TabModel&, WorkspacePane* a, WorkspacePane* b, Edit)> edit;
    };
    const std::vector<Case> cases{
        {"swap",
         [](TabModel& tab, WorkspacePane* a, WorkspacePane* b, Edit edit) {
             tab.swap(a, b, edit);
             return true;
         }},
        {"move", [](TabModel& tab, WorkspacePane* a, WorkspacePane* b,
                    Edit edit) { return tab.move(a, b, SplitDirection::down, edit); }},
        {"nudge", [](TabModel& tab, WorkspacePane* a, WorkspacePane*,
                     Edit edit) { return tab.nudge(a, SplitDirection::right, 0.05, edit); }},
        {"equalize",
         [](TabModel& tab, WorkspacePane*, WorkspacePane*, Edit edit) {
             tab.equalize(edit);
             return true;
         }},
        {"setRatio", [](TabModel& tab, WorkspacePane*, WorkspacePane*,
                        Edit edit) { return tab.setRatio(*tab.tree().root(), 0.8, edit); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TabModel& tab = workspace.openWindow(in("a"));
        tab.addObserver(heard);
        WorkspacePane* a = tab.tree().panes().front();
        WorkspacePane* b = tab.split(a, in("b"), LayoutAxis::horizontal);
        ASSERT_TRUE(tab.setRatio(*tab.tree().root(), 0.3));
        const auto before = tab.tree().shape();

        // Plain, the same command changes the tree and records nothing.
        heard.said.clear();
        ASSERT_TRUE(each.edit(tab, a, b, Edit::plain));
        EXPECT_NE(tab.tree().shape(), before);
        EXPECT_TRUE(tab.history().undoStack().empty());
        EXPECT_TRUE(heard.said.empty());
        EXPECT_FALSE(workspace.undo(tab));
        tab.replaceRoot(before);

        ASSERT_TRUE(each.edit(tab, a, b, Edit::undoable));
        const auto after = tab.tree().shape();
        EXPECT_NE(after, before);
        EXPECT_EQ(heard.said, std::vector<std::string>{"recorded"});
        EXPECT_EQ(tab.history().undoStack().size(), 1u);

        heard.said.clear();
        ASSERT_TRUE(workspace.undo(tab));
        EXPECT_EQ(tab.tree().shape(), before);
        EXPECT_EQ(heard.said, std::vector<std::string>{"put back"});
        ASSERT_TRUE(workspace.redo(tab));
        EXPECT_EQ(tab.tree().shape(), after);
        EXPECT_FALSE(workspace.redo(tab));
        EXPECT_EQ(tab.tree().panes().size(), 2u);
        tab.removeObserver(heard);
        workspace.closeTab(tab);
    }
}

TEST_F(TabRearrangementTest, AnUndoableCommandThatChangesNothingRecordsNothing) {
    TabModel& tab = workspace.openWindow(in("a"));
    observe(tab, heard);
    WorkspacePane* a = tab.tree().panes().front();
    // One pane: nothing to move beside, no divider to nudge.
    EXPECT_FALSE(tab.move(a, a, SplitDirection::left, Edit::undoable));
    EXPECT_FALSE(tab.nudge(a, SplitDirection::right, 0.05, Edit::undoable));
    EXPECT_FALSE(tab.remove(a, bounds, {SplitDirection::left}, Edit::undoable).removed);
    EXPECT_TRUE(tab.history().undoStack().empty());
    EXPECT_TRUE(heard.said.empty());
    EXPECT_FALSE(workspace.undo(tab));
}

TEST_F(TabRearrangementTest, AnUndoPullsAPaneBackFromTheTabItMovedToItsProgramRunningOn) {
    spawner.lines = {titlesThenWaits, titlesEachLine, titlesThenWaits};
    TabModel& here = twoPanes("a", "b");
    WorkspacePane* a = here.tree().panes().front();
    WorkspacePane* b = here.tree().panes().back();
    TabModel& there = workspace.openWindow(in("c"));
    WorkspacePane* c = there.tree().panes().front();
    observe(here, heard);
    observe(there, heardThere);
    const auto before = here.tree().shape();

    // b moves to the other tab as the application moves a pane: given up here (recorded, the
    // focus to its neighbour), then received beside c there, which focuses it.
    ASSERT_TRUE(workspace.movePane(*b, there, c, SplitDirection::right));
    EXPECT_EQ(heard.said, (std::vector<std::string>{"given up b", "focus a", "recorded"}));
    EXPECT_EQ(heardThere.said, (std::vector<std::string>{"arrived b", "focus b"}));
    EXPECT_EQ(here.tree().panes(), std::vector<WorkspacePane*>{a});
    EXPECT_EQ(there.tree().neighbor(c, SplitDirection::right, bounds), b);
    EXPECT_EQ(there.focused(), b);
    EXPECT_TRUE(there.owns(*b));
    EXPECT_FALSE(here.owns(*b));
    EXPECT_EQ(workspace.tabOf(*b), &there);
    EXPECT_EQ(here.history().undoStack().size(), 1u);
    EXPECT_TRUE(there.history().undoStack().empty());
    // What its program says now reaches the tab it moved to.
    programOf(*b).type("moved\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heardThere.titles.empty(); }));
    EXPECT_EQ(heardThere.titles, std::vector<std::string>{"b moved"});
    EXPECT_TRUE(heard.titles.empty());
    // A pane moves only out of another tab of this workspace.
    EXPECT_FALSE(workspace.movePane(*b, there, c, SplitDirection::up));
    EXPECT_FALSE(workspace.movePane(*a, here, a, SplitDirection::up));

    heard.said.clear();
    heardThere.said.clear();
    ASSERT_TRUE(workspace.undo(here));
    EXPECT_EQ(here.tree().shape(), before);
    EXPECT_TRUE(here.owns(*b));
    EXPECT_EQ(workspace.tabOf(*b), &here);
    EXPECT_EQ(heard.said, (std::vector<std::string>{"arrived b", "put back"}));
    // The tab it leaves hears it go, unended, and its focus moves to the neighbour.
    EXPECT_EQ(heardThere.said, (std::vector<std::string>{"given up b", "focus c"}));
    EXPECT_EQ(there.tree().panes(), std::vector<WorkspacePane*>{c});
    EXPECT_FALSE(there.owns(*b));
    programOf(*b).type("home\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty(); }));
    EXPECT_EQ(heard.titles, std::vector<std::string>{"b home"});
    EXPECT_EQ(heardThere.titles, std::vector<std::string>{"b moved"});
}

TEST_F(TabRearrangementTest, AnUndoTakesTheLastPaneOfAnotherTabWhichStaysNamedThere) {
    TabModel& here = workspace.openWindow(in("a"));
    WorkspacePane* a = here.tree().panes().front();
    WorkspacePane* b = here.split(a, in("b"), LayoutAxis::vertical);
    const auto before = here.tree().shape();
    TabModel* moved = workspace.movePaneToNewWindow(*b);
    ASSERT_NE(moved, nullptr);
    TabModel& there = *moved;
    observe(there, heardThere);

    ASSERT_TRUE(workspace.undo(here));
    EXPECT_EQ(here.tree().shape(), before);
    EXPECT_EQ(heardThere.said, std::vector<std::string>{"given up b"});
    // The tab left without panes still names its last one, no longer its own: its window closes
    // it, and b lives on here.
    EXPECT_EQ(there.tree().panes(), std::vector<WorkspacePane*>{b});
    EXPECT_EQ(there.ownedCount(), 0u);
    const std::weak_ptr<WorkspacePane> weakB = b->weak_from_this();
    workspace.closeTab(there);
    observed.clear();
    EXPECT_FALSE(weakB.expired());
    EXPECT_TRUE(here.owns(*b));
}

TEST_F(TabRearrangementTest, AMoveToANewWindowOpensATabAroundTheRunningPane) {
    spawner.lines = {titlesThenWaits, titlesThenWaits};
    TabModel& here = workspace.openWindow(in("a"));
    WorkspacePane* a = here.tree().panes().front();
    WorkspacePane* b = here.split(a, in("b"), LayoutAxis::vertical);
    here.focus(b);
    observe(here, heard);
    // The new tab's observers are there as it opens, as a window makes its view then.
    struct Opened final : TermMux::WorkspaceObserver {
        TabRearrangementTest& test;
        explicit Opened(TabRearrangementTest& test) : test(test) {}
        void tabOpened(TabModel& tab, TermMux::WindowId) override {
            test.observe(tab, test.heardThere);
        }
    } opened(*this);
    workspace.addObserver(opened);
    TabModel* there = workspace.movePaneToNewWindow(*b);
    workspace.removeObserver(opened);

    ASSERT_NE(there, nullptr);
    EXPECT_EQ(workspace.windows().size(), 2u);
    EXPECT_EQ(heardThere.said, std::vector<std::string>{"arrived b"});
    EXPECT_EQ(heard.said, (std::vector<std::string>{"given up b", "focus a", "recorded"}));
    EXPECT_EQ(there->tree().panes(), std::vector<WorkspacePane*>{b});
    EXPECT_EQ(there->focused(), b);
    EXPECT_TRUE(there->owns(*b));
    EXPECT_EQ(here.tree().panes(), std::vector<WorkspacePane*>{a});
    programOf(*b).type("alone\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heardThere.titles.empty(); }));
    EXPECT_EQ(heardThere.titles, std::vector<std::string>{"b alone"});
    EXPECT_TRUE(heard.titles.empty());
    // A pane in no tab of the workspace opens nothing.
    const auto loose = TermMux::Testing::programPane("loose", titlesThenWaits);
    EXPECT_EQ(workspace.movePaneToNewWindow(*loose), nullptr);
    EXPECT_EQ(workspace.windows().size(), 2u);
}

TEST_F(TabRearrangementTest, AnExchangeBetweenTabsIsOneStepInEachHeardInOrderAndUndoneInEach) {
    spawner.lines = {titlesThenWaits, titlesThenWaits, titlesThenWaits, titlesThenWaits};
    TabModel& here = twoPanes("a", "b");
    WorkspacePane* a = here.tree().panes().front();
    WorkspacePane* b = here.tree().panes().back();
    TabModel& there = twoPanes("c", "d");
    WorkspacePane* c = there.tree().panes().front();
    WorkspacePane* d = there.tree().panes().back();
    observe(here, heard);
    observe(there, heardThere);

    // Heard across both tabs: both panes leave before either arrives, so the view a tab shows
    // for its arriving pane was let go by the other tab first.
    struct Sequence final : TermMux::TabObserver {
        std::vector<std::string>& said;
        std::string tab;
        Sequence(std::vector<std::string>& said, std::string tab)
            : said(said), tab(std::move(tab)) {}
        void paneGivenUp(WorkspacePane& pane) override {
            said.push_back(tab + " lets go " + nameOf(&pane));
        }
        void paneArrived(WorkspacePane& pane) override {
            said.push_back(tab + " takes " + nameOf(&pane));
        }
    };
    std::vector<std::string> both;
    Sequence hereInOrder(both, "here"), thereInOrder(both, "there");
    here.addObserver(hereInOrder);
    there.addObserver(thereInOrder);

    EXPECT_FALSE(workspace.exchangePanes(*a, *b));  // one tab
    ASSERT_TRUE(workspace.exchangePanes(*b, *c));
    here.removeObserver(hereInOrder);
    there.removeObserver(thereInOrder);
    EXPECT_EQ(both, (std::vector<std::string>{"here lets go b", "there lets go c", "here takes c",
                                              "there takes b"}));
    EXPECT_EQ(here.tree().panes(), (std::vector<WorkspacePane*>{a, c}));
    EXPECT_EQ(there.tree().panes(), (std::vector<WorkspacePane*>{b, d}));
    EXPECT_TRUE(here.owns(*c));
    EXPECT_TRUE(there.owns(*b));
    // Both leave before either arrives; the focus follows only where the leaving pane had it.
    EXPECT_EQ(heard.said,
              (std::vector<std::string>{"given up b", "arrived c", "focus c", "recorded"}));
    EXPECT_EQ(heardThere.said, (std::vector<std::string>{"given up c", "arrived b", "recorded"}));
    EXPECT_EQ(there.focused(), d);
    EXPECT_EQ(here.history().undoStack().size(), 1u);
    EXPECT_EQ(there.history().undoStack().size(), 1u);
    programOf(*b).type("over there\n");
    programOf(*c).type("over here\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty() && !heardThere.titles.empty(); }));
    EXPECT_EQ(heard.titles, std::vector<std::string>{"c over here"});
    EXPECT_EQ(heardThere.titles, std::vector<std::string>{"b over there"});

    // Each tab's undo pulls its own pane back; after both, each tab is as it was.
    ASSERT_TRUE(workspace.undo(here));
    EXPECT_EQ(workspace.tabOf(*b), &here);
    EXPECT_EQ(there.tree().panes(), std::vector<WorkspacePane*>{d});
    ASSERT_TRUE(workspace.undo(there));
    EXPECT_EQ(here.tree().panes(), (std::vector<WorkspacePane*>{a, b}));
    EXPECT_EQ(there.tree().panes(), (std::vector<WorkspacePane*>{c, d}));
    EXPECT_TRUE(here.owns(*b));
    EXPECT_TRUE(there.owns(*c));
}
