// The tab model's programs, with real /bin/sh programs on pseudo-terminals and the test's
// thread as the main loop: a program's host events and its end reach the observers of the tab
// that holds the pane, after a split, a relaunch in place, a close and a move to another tab.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/PaneRuntime.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/Workspace.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::PaneExit;
using TermMux::SplitDirection;
using TermMux::TabModel;
using TermMux::WorkspacePane;
using TermMux::Testing::nameOf;
using TermMux::Testing::programOf;
using TermMux::Testing::programPane;
using TermMux::Testing::TestMainLoop;
using TermMux::Testing::waitsForExitCode;

namespace {

// Handed to remove together with the directions to try, so that a neighbour of the pane that goes
// can be named as its successor.
const LayoutRect bounds{0, 0, 800, 600};

// What a tab's observers hear of its programs: titles delivered and exits with what they do.
struct ProgramRecorder final : TermMux::TabObserver {
    std::vector<std::string> titles;
    std::vector<std::string> exits;
    std::vector<WorkspacePane*> exited;
    // Keeps only title changes; the cast gives null for any other host event, which is dropped.
    // The pane's name goes in front, so a title that reached the wrong tab or came from the wrong
    // pane shows up in the comparison.
    void hostEvent(WorkspacePane& pane, const TermMux::PaneEventMailbox::Message& message) override {
        if (auto* title = message.host.event.as<TermSession::Event::TitleChanged>())
            titles.push_back(nameOf(&pane) + " " + title->title);
    }
    // Any outcome other than close is written as "banner". That is enough here, as no test in this
    // fixture opens an editor split or sets a reconnection hand-off.
    void paneExited(WorkspacePane& pane, const PaneExit& exit) override {
        exits.push_back(nameOf(&pane) + " " + std::to_string(exit.exitCode) +
                        (exit.outcome == PaneExit::Outcome::close ? " closes" : " banner"));
        exited.push_back(&pane);
    }
};

// The workspace posts to the test's loop, which outlives it.
struct TabProgramsTest : ::testing::Test {
    TestMainLoop loop;
    // Declared after the loop because members are destroyed in reverse order: the workspace goes
    // first, while its poster still has a loop behind it.
    TermMux::Workspace workspace{loop.poster()};
};

// Ties the recorder's registration to a scope. As a local of the test body it is destroyed before
// the fixture's workspace, so the model it refers to still exists when the observer is removed.
struct ObservedTab {
    TabModel& model;
    ProgramRecorder heard;
    explicit ObservedTab(TabModel& tab) : model(tab) { model.addObserver(heard); }
    ~ObservedTab() { model.removeObserver(heard); }
};

}  // namespace

TEST_F(TabProgramsTest, ASplitPanesTitleAndQuickEndReachItsTabWithTheBanner) {
    ObservedTab tab(workspace.openWindow(programPane("a", waitsForExitCode)));
    WorkspacePane* a = tab.model.tree().panes().front();
    tab.model.start(*a);
    // The shell sets its title, then blocks in read until the test types a newline. The title is
    // therefore heard while the program still runs, and the test decides when the exit with 3
    // happens.
    auto fresh = programPane("b", R"(printf '\033]2;building\007'; read wait; exit 3)");
    WorkspacePane* b = fresh.get();
    // The raw pointer is taken before the move, since the model owns the pane from here on. A null
    // answer means the split was carried out; a refused pane would come back.
    ASSERT_EQ(tab.model.split(a, std::move(fresh), LayoutAxis::horizontal), nullptr);
    tab.model.start(*b);

    ASSERT_TRUE(loop.runUntil([&] { return !tab.heard.titles.empty(); }));
    EXPECT_EQ(tab.heard.titles, std::vector<std::string>{"b building"});
    programOf(*b).type("\n");
    ASSERT_TRUE(loop.runUntil([&] { return !tab.heard.exits.empty(); }));
    // A quick end with 3 keeps the pane with its banner; the other pane's program still runs.
    EXPECT_EQ(tab.heard.exits, std::vector<std::string>{"b 3 banner"});
    EXPECT_FALSE(*programOf(*a).ended());
}

TEST_F(TabProgramsTest, ClosingAPaneWhoseShellExitedLeavesTheOtherRunning) {
    ObservedTab tab(workspace.openWindow(programPane("a", waitsForExitCode)));
    WorkspacePane* a = tab.model.tree().panes().front();
    auto fresh = programPane("b", "exit 0");
    WorkspacePane* b = fresh.get();
    // Does not own the pane, so it can tell later that remove dropped the last owner.
    std::weak_ptr<WorkspacePane> weakB = fresh;
    ASSERT_EQ(tab.model.split(a, std::move(fresh), LayoutAxis::vertical), nullptr);
    tab.model.start(*a);
    tab.model.start(*b);

    ASSERT_TRUE(loop.runUntil([&] { return !tab.heard.exited.empty(); }));
    ASSERT_EQ(tab.heard.exited.front(), b);
    // An exit of 0 this soon gets the banner, not a close, so the pane is still in the tree and
    // has to be removed here. The vertical split put it below the other pane, which is why looking
    // up finds the successor.
    const auto removal = tab.model.remove(b, bounds, {SplitDirection::up});
    EXPECT_TRUE(removal.removed);
    EXPECT_EQ(removal.successor, a);
    EXPECT_TRUE(weakB.expired());
    EXPECT_EQ(tab.model.tree().panes(), std::vector<WorkspacePane*>{a});

    programOf(*a).type("7\n");
    // Two ends in all: the first is b's own exit from before its removal, the second is the 7
    // typed here.
    ASSERT_TRUE(loop.runUntil([&] { return tab.heard.exits.size() == 2; }));
    EXPECT_EQ(tab.heard.exits.back(), "a 7 banner");
}

TEST_F(TabProgramsTest, ARelaunchedPaneIsHeardAndTheOneItReplacedIsNot) {
    ObservedTab tab(workspace.openWindow(programPane("old", waitsForExitCode)));
    WorkspacePane* old = tab.model.tree().panes().front();
    tab.model.start(*old);
    // The old session object outlives its pane here, so its program's end can still arrive.
    const std::shared_ptr<TermMux::PaneSession> oldSession = old->sharedSession();
    const std::weak_ptr<WorkspacePane> oldPane = old->weak_from_this();

    auto fresh = programPane("fresh", waitsForExitCode);
    WorkspacePane* replacement = fresh.get();
    tab.model.replace(old, std::move(fresh));
    tab.model.start(*replacement);
    EXPECT_EQ(tab.model.focused(), replacement);
    // The replaced pane and its program ended; the program's end reaches nobody.
    EXPECT_TRUE(oldPane.expired());
    // Reached through the kept session because the pane itself is gone by now. The cast holds
    // because programPane made the session.
    const auto& oldEnded = static_cast<TermMux::Testing::ProgramSession&>(*oldSession).ended();
    // The old program must really have ended before the new one is told to exit; otherwise the
    // final check could pass simply because the old end had not happened yet.
    ASSERT_TRUE(loop.runUntil([&] { return oldEnded->load(); }));
    programOf(*replacement).type("4\n");
    ASSERT_TRUE(loop.runUntil([&] { return !tab.heard.exits.empty(); }));
    // Runs what is still queued, so a stray report from the old program would be in the list
    // before it is compared.
    loop.runPosted();
    EXPECT_EQ(tab.heard.exits, std::vector<std::string>{"fresh 4 banner"});
}

TEST_F(TabProgramsTest, APaneMovedToAnotherTabReportsThereOnly) {
    ObservedTab first(workspace.openWindow(programPane("a", waitsForExitCode)));
    WorkspacePane* a = first.model.tree().panes().front();
    // Both the title and the exit wait for a typed line, so neither can happen before the pane has
    // changed tabs.
    auto made = programPane("moving", R"(read title; printf '\033]2;%s\007' "$title"; exit 5)");
    WorkspacePane* moving = made.get();
    ASSERT_EQ(first.model.split(a, std::move(made), LayoutAxis::horizontal), nullptr);
    first.model.start(*moving);

    ObservedTab second(workspace.openWindow(programPane("c", waitsForExitCode)));
    // Must come before remove: the caller now shares ownership, so the pane and its running
    // program survive leaving the first tab. Without it, remove would end the pane, as in the
    // closing test above.
    auto carried = first.model.handOver(*moving);
    ASSERT_TRUE(first.model.remove(moving, bounds, {SplitDirection::left}).removed);
    EXPECT_EQ(moving->tab(), nullptr);
    WorkspacePane* c = second.model.tree().panes().front();
    ASSERT_EQ(second.model.insert(std::move(carried), c, SplitDirection::right), nullptr);
    EXPECT_EQ(moving->tab(), &second.model);

    programOf(*moving).type("arrived\n");
    ASSERT_TRUE(loop.runUntil([&] { return !second.heard.exits.empty(); }));
    // Gives a late report to the first tab the chance to arrive before its lists are checked for
    // being empty.
    loop.runPosted();
    EXPECT_EQ(second.heard.titles, std::vector<std::string>{"moving arrived"});
    EXPECT_EQ(second.heard.exits, std::vector<std::string>{"moving 5 banner"});
    EXPECT_TRUE(first.heard.titles.empty());
    EXPECT_TRUE(first.heard.exits.empty());
}

// A saved layout's panes start before they are installed in the tab.
TEST_F(TabProgramsTest, AProgramStartedBeforeItsPaneEntersIsHeardInTheTabItEntered) {
    ObservedTab tab(workspace.openWindow(programPane("a", waitsForExitCode)));
    WorkspacePane* a = tab.model.tree().panes().front();
    auto early = programPane("early", R"(read title; printf '\033]2;%s\007' "$title"; exit 2)");
    WorkspacePane* pane = early.get();
    // The pane is in no tree yet, and its program waits in read, so its title and exit come only
    // after the insert below.
    tab.model.start(*pane);
    EXPECT_EQ(pane->tab(), nullptr);
    ASSERT_EQ(tab.model.insert(std::move(early), a, SplitDirection::down), nullptr);
    programOf(*pane).type("installed\n");
    ASSERT_TRUE(loop.runUntil([&] { return !tab.heard.exits.empty(); }));
    loop.runPosted();
    EXPECT_EQ(tab.heard.titles, std::vector<std::string>{"early installed"});
    EXPECT_EQ(tab.heard.exits, std::vector<std::string>{"early 2 banner"});
}

TEST(TabProgramsWithoutMainLoopTest, NoProgramStartsWithoutAMainLoopToPostTo) {
    // Built directly instead of through a workspace, so it was given no poster. The start throws
    // and leaves the pane without a runtime.
    TabModel unposted(TermMux::Testing::countedPane("b"));
    EXPECT_THROW(unposted.start(*unposted.tree().panes().front()), std::invalid_argument);
    EXPECT_EQ(unposted.tree().panes().front()->runtime(), nullptr);
}

TEST(PaneExitTest, TheTakersComeBeforeTheRuleInTheirOrder) {
    using Outcome = PaneExit::Outcome;
    // Builds the status wait reports for a normal exit: the code sits in bits 8 to 15 and the low
    // bits are zero. For example 255 becomes 65280, and decide has to turn it back into 255.
    const auto waitStatusOf = [](int exitCode) { return exitCode << 8; };
    // The first three rows have no taker and show the rule: only a clean end after a long enough
    // run closes. In the fourth both takers are willing and the editor split wins over an end that
    // would otherwise close the pane.
    const struct {
        int exitCode;
        double elapsed;
        bool editorTakes, reconnectTakes;
        Outcome outcome;
    } cases[] = {
        {0, 10, false, false, Outcome::close},
        {0, 1, false, false, Outcome::banner},
        {2, 10, false, false, Outcome::banner},
        {0, 10, true, true, Outcome::editorSplitCompleted},
        {255, 1, false, true, Outcome::reconnecting},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        PaneExit::Takers takers{[&](int exitCode) {
                                    asked.push_back("editor " + std::to_string(exitCode));
                                    return c.editorTakes;
                                },
                                [&](int exitCode, double) {
                                    asked.push_back("reconnect " + std::to_string(exitCode));
                                    return c.reconnectTakes;
                                }};
        const PaneExit exit = PaneExit::decide(waitStatusOf(c.exitCode), c.elapsed, takers);
        EXPECT_EQ(exit.outcome, c.outcome) << c.exitCode << " after " << c.elapsed;
        EXPECT_EQ(exit.exitCode, c.exitCode);
        // The reconnection is asked only when the editor split did not take the end.
        const std::string code = std::to_string(c.exitCode);
        // For exit code 2 with no taker this gives "editor 2", "reconnect 2"; when the editor
        // takes a 0 it stays at "editor 0". Comparing whole lists checks the order and that nobody
        // is asked twice.
        std::vector<std::string> expected{"editor " + code};
        if (!c.editorTakes) expected.push_back("reconnect " + code);
        EXPECT_EQ(asked, expected);
    }
}
