// What the tab model decides when a pane's program ends, with real /bin/sh programs and the
// test's thread as the main loop: an editor split takes its editor's end and completes once
// (with the exit code, or -1 when its pane leaves first), a remote pane's reconnection takes the
// end next, and otherwise the rule closes the pane or keeps it with its banner; the observers
// hear each decision and carry it out as the tab's view does. An ended ssh pane restarts in its
// own session.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/LineSpawner.h"
#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/Workspace.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::PaneExit;
using TermMux::PaneLaunchRequest;
using TermMux::SplitDirection;
using TermMux::TabModel;
using TermMux::WorkspacePane;
using TermMux::Testing::LineSpawner;
using TermMux::Testing::nameOf;
using TermMux::Testing::programOf;
using TermMux::Testing::programPane;
using TermMux::Testing::TestMainLoop;
using TermMux::Testing::waitsForExitCode;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

const char* outcomeName(PaneExit::Outcome outcome) {
    switch (outcome) {
        case PaneExit::Outcome::close: return "closes";
        case PaneExit::Outcome::banner: return "banner";
        case PaneExit::Outcome::editorSplitCompleted: return "editor done";
        case PaneExit::Outcome::reconnecting: return "reconnecting";
    }
    return "?";
}

// Hears the tab's decisions in order; the tab carries them out itself: a pane that closes and an
// ended split's editor leave the tree, the origin takes the focus.
struct Decisions final : TermMux::TabObserver, TermMux::WorkspaceObserver {
    std::vector<std::string> said;
    void paneExited(WorkspacePane& pane, const PaneExit& exit) override {
        said.push_back(nameOf(&pane) + " " + std::to_string(exit.exitCode) + " " +
                       outcomeName(exit.outcome) +
                       (pane.commandStartedAt ? " while a command runs" : ""));
    }
    void editorSplitEnded(WorkspacePane& editor, WorkspacePane* origin) override {
        said.push_back("split of " + nameOf(&editor) + " ended" +
                       (origin ? " for " + nameOf(origin) : " without its origin"));
    }
    void paneLeft(WorkspacePane& pane) override { said.push_back("left " + nameOf(&pane)); }
    void tabClosed(TabModel&) override { said.push_back("tab closed"); }
};

struct TabExitTest : ::testing::Test {
    TestMainLoop loop;
    LineSpawner spawner;
    TermMux::Workspace workspace{loop.poster(), &spawner};
    TabModel& tab = workspace.openWindow(programPane("origin", waitsForExitCode));
    WorkspacePane* origin = tab.tree().panes().front();
    Decisions heard;
    std::vector<std::int32_t> completions;
    TabModel::EditorCompletion record = [this](std::int32_t code) {
        completions.push_back(code);
        heard.said.push_back("completed " + std::to_string(code));
    };
    void SetUp() override {
        tab.addObserver(heard);
        tab.start(*origin);
    }
    // Closed while the completions it may still run can record.
    void TearDown() override {
        if (closed) return;
        tab.removeObserver(heard);
        workspace.closeTab(tab);
    }
    bool closed = false;
    // An editor below the origin, running the spawner's next line.
    WorkspacePane* openEditor(WorkspacePane* from) {
        PaneLaunchRequest request;
        request.directory = "editor";
        request.editorLaunch = TermMux::EditorLaunch{"/bin/sh", "file.txt"};
        return tab.splitEditor(from, request, record);
    }
};

}  // namespace

TEST_F(TabExitTest, AnEditorSplitCompletesOnItsProgramsExitAndGivesItsOriginTheFocus) {
    WorkspacePane* editor = openEditor(origin);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(tab.tree().panes(), (std::vector<WorkspacePane*>{origin, editor}));
    EXPECT_NE(editor->runtime(), nullptr);
    EXPECT_TRUE(tab.editorSplits().isEditor(editor));
    EXPECT_TRUE(tab.editorSplits().hasEditor(origin));
    EXPECT_EQ(tab.editorSplits().originOf(editor), origin);
    tab.focus(editor);
    editor->commandStartedAt = WorkspacePane::Clock::now();

    // A failing editor: its code goes to the split, never to the banner, even after a quick end.
    programOf(*editor).type("3\n");
    ASSERT_TRUE(loop.runUntil([&] { return !completions.empty(); }));
    EXPECT_EQ(heard.said, (std::vector<std::string>{"editor 3 editor done",
                                                    "split of editor ended for origin",
                                                    "left editor", "completed 3"}));
    EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{origin});
    EXPECT_EQ(tab.focused(), origin);
    EXPECT_TRUE(tab.editorSplits().empty());
    loop.runPosted();
    EXPECT_EQ(completions, std::vector<std::int32_t>{3});
}

TEST_F(TabExitTest, AnEditorThatLeavesFirstCompletesOnceWithMinusOne) {
    struct Case {
        const char* what;
        std::function<void(TabExitTest&, WorkspacePane* editor)> leave;
    };
    const Case cases[] = {
        {"closed by the user",
         [](TabExitTest& t, WorkspacePane* e) { (void)t.tab.close(e, bounds, {SplitDirection::up}); }},
        {"left out of a saved layout",
         [](TabExitTest& t, WorkspacePane*) {
             t.tab.restore(TabModel::History::Snapshot::leaf(t.origin));
         }},
        {"completed by the user",
         [](TabExitTest& t, WorkspacePane* e) { EXPECT_TRUE(t.tab.completeEditorSplit(*e, -1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        completions.clear();
        WorkspacePane* editor = openEditor(origin);
        ASSERT_NE(editor, nullptr);
        std::weak_ptr<WorkspacePane> weakEditor = editor->weak_from_this();
        c.leave(*this, editor);
        EXPECT_EQ(completions, std::vector<std::int32_t>{-1});
        EXPECT_TRUE(weakEditor.expired());
        EXPECT_TRUE(tab.editorSplits().empty());
        // The ended program's own exit reaches nobody, so nothing completes twice.
        loop.runPosted();
        EXPECT_EQ(completions.size(), 1u);
        EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{origin});
    }
}

TEST_F(TabExitTest, OneEditorPerOriginAndAnEditorIsNeverAnOrigin) {
    WorkspacePane* editor = openEditor(origin);
    ASSERT_NE(editor, nullptr);
    const auto requests = spawner.requests.size();
    EXPECT_EQ(openEditor(origin), nullptr);
    EXPECT_EQ(openEditor(editor), nullptr);
    EXPECT_EQ(openEditor(nullptr), nullptr);
    EXPECT_EQ(spawner.requests.size(), requests);
    EXPECT_EQ(tab.editorSplits().size(), 1u);

    // A pane that cannot be made, or shown, opens no split and never completes.
    WorkspacePane* other = tab.split(origin, PaneLaunchRequest{}, LayoutAxis::horizontal);
    ASSERT_NE(other, nullptr);
    spawner.refuses = true;
    EXPECT_THROW((void)openEditor(other), std::runtime_error);
    EXPECT_FALSE(tab.editorSplits().isBound(other));
    EXPECT_EQ(tab.editorSplits().size(), 1u);
    EXPECT_TRUE(completions.empty());
}

TEST_F(TabExitTest, ARelaunchedOriginKeepsItsEditor) {
    WorkspacePane* editor = openEditor(origin);
    ASSERT_NE(editor, nullptr);
    WorkspacePane* fresh = tab.relaunch(origin);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(tab.editorSplits().hasEditor(fresh));
    EXPECT_EQ(tab.editorSplits().originOf(editor), fresh);
    heard.said.clear();
    programOf(*editor).type("0\n");
    ASSERT_TRUE(loop.runUntil([&] { return !completions.empty(); }));
    EXPECT_EQ(completions, std::vector<std::int32_t>{0});
    EXPECT_EQ(heard.said[1], "split of editor ended for origin");
    EXPECT_EQ(tab.focused(), fresh);
}

TEST_F(TabExitTest, ClosingTheTabCompletesItsOpenSplitsBeforeItsViewsGo) {
    workspace.addObserver(heard);
    ASSERT_NE(openEditor(origin), nullptr);
    heard.said.clear();
    tab.removeObserver(heard);
    closed = true;
    workspace.closeTab(tab);
    EXPECT_EQ(heard.said, (std::vector<std::string>{"completed -1", "tab closed"}));
    workspace.removeObserver(heard);
}

TEST_F(TabExitTest, EachEndReachesTheObserversWithItsDecision) {
    std::vector<std::string> handedOff;
    tab.setReconnectHandOff([&](WorkspacePane& pane, int code, double) {
        handedOff.push_back(nameOf(&pane) + " " + std::to_string(code));
        return code == 255;
    });
    spawner.lines = {"exit 255", "exit 0", "kill -9 $$"};
    WorkspacePane* dropped = tab.split(origin, PaneLaunchRequest{}, LayoutAxis::horizontal);
    ASSERT_NE(dropped, nullptr);
    dropped->customName = "dropped";
    dropped->commandStartedAt = WorkspacePane::Clock::now();
    ASSERT_TRUE(loop.runUntil([&] { return heard.said.size() == 1; }));
    // The reconnection takes the drop; the pane stays for it, no command counted any more.
    EXPECT_EQ(heard.said.back(), "dropped 255 reconnecting");
    EXPECT_FALSE(dropped->commandStartedAt);
    EXPECT_TRUE(tab.tree().contains(dropped));

    WorkspacePane* quick = tab.split(origin, PaneLaunchRequest{}, LayoutAxis::vertical);
    quick->customName = "quick";
    ASSERT_TRUE(loop.runUntil([&] { return heard.said.size() == 2; }));
    EXPECT_EQ(heard.said.back(), "quick 0 banner");
    WorkspacePane* killed = tab.split(origin, PaneLaunchRequest{}, LayoutAxis::vertical);
    killed->customName = "killed";
    ASSERT_TRUE(loop.runUntil([&] { return heard.said.size() == 3; }));
    EXPECT_EQ(heard.said.back(), "killed 137 banner");
    EXPECT_EQ(handedOff, (std::vector<std::string>{"dropped 255", "quick 0", "killed 137"}));

    // A clean end after a long run closes the pane (the end as the runtime hands it over).
    std::weak_ptr<WorkspacePane> weakQuick = quick->weak_from_this();
    tab.paneExited(*quick, 0, PaneExit::quickExitSeconds + 1);
    EXPECT_EQ(heard.said.back(), "left quick");
    EXPECT_EQ(heard.said[heard.said.size() - 2], "quick 0 closes");
    EXPECT_TRUE(weakQuick.expired());
    EXPECT_FALSE(tab.tree().contains(quick));
}

// An ssh pane's program restarts in its own session; any other pane restarts as a new pane.
TEST_F(TabExitTest, AnSshPaneRestartsInPlaceAndHearsItsNextEnd) {
    OmbryLibrary::SSHLaunchPlan ssh;
    ssh.destination = "build.example";
    OmbryLibrary::SSHLaunchPlan mosh = ssh;
    mosh.transport = OmbryLibrary::SSHLaunchPlan::Transport::mosh;
    const struct {
        const char* what;
        std::optional<OmbryLibrary::SSHTarget> remote;
        bool inPlace;
    } cases[] = {
        {"local", std::nullopt, false},
        {"ssh", OmbryLibrary::SSHTarget::fromPlan(ssh), true},
        {"mosh", OmbryLibrary::SSHTarget::fromPlan(mosh), false},
        {"typed ssh, no plan", OmbryLibrary::SSHTarget{}, false},
    };
    for (const auto& c : cases) {
        programOf(*origin).setRemote(c.remote);
        EXPECT_EQ(TabModel::restartsInPlace(*origin), c.inPlace) << c.what;
    }
    programOf(*origin).setRemote(OmbryLibrary::SSHTarget::fromPlan(ssh));

    programOf(*origin).type("3\n");
    ASSERT_TRUE(loop.runUntil([&] { return heard.said.size() == 1; }));
    EXPECT_EQ(heard.said.back(), "origin 3 banner");
    origin->atPrompt = true;
    origin->commandStartedAt = WorkspacePane::Clock::now();
    std::vector<std::string> resets;
    ASSERT_TRUE(tab.relaunchInPlace(*origin, [&] {
        resets.push_back(std::string("reset") + (origin->atPrompt ? " at a prompt" : "") +
                         (origin->commandStartedAt ? " while a command runs" : ""));
    }));
    EXPECT_EQ(resets, std::vector<std::string>{"reset"});
    EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{origin});
    programOf(*origin).type("5\n");
    ASSERT_TRUE(loop.runUntil([&] { return heard.said.size() == 2; }));
    EXPECT_EQ(heard.said.back(), "origin 5 banner");
}

TEST_F(TabExitTest, ARunningProgramIsNotRestartedInPlace) {
    EXPECT_FALSE(tab.relaunchInPlace(*origin, [] { ADD_FAILURE() << "reset while running"; }));
    programOf(*origin).type("0\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heard.said.empty(); }));
    EXPECT_EQ(heard.said, std::vector<std::string>{"origin 0 banner"});
}
