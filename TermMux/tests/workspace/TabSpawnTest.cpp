// The tab model's commands that make panes, with real /bin/sh programs and the test's thread as
// the main loop: a split and a relaunch ask the spawner, tell the observers, then start the
// program; a pane whose shell exited closes; a layout change is recorded, undone and redone
// through the model; a saved layout takes over the tab. The launching spawner runs the login
// shell in the requested folder, and a remote target's ssh program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TermMux/launch/LaunchingPaneSpawner.h"
#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/LineSpawner.h"
#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/PaneRuntime.h"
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
using TermMux::Testing::programPane;
using TermMux::Testing::TestMainLoop;
using TermMux::Testing::titlesThenWaits;
using TermMux::Testing::waitsForExitCode;

namespace {

// Passed to close along with a direction; the tab uses them to pick the pane that takes the focus.
const LayoutRect bounds{0, 0, 800, 600};

// What the observers hear, in order, and whether a pane's program ran while they heard it.
struct Heard final : TermMux::TabObserver {
    std::vector<std::string> said;
    std::vector<std::string> titles;
    // These pointers are for comparing. A pane closed after its exit, as in the closing test, is
    // already destroyed while its entry remains here.
    std::vector<WorkspacePane*> exited;
    bool throwsOnAdd = false;
    void paneAdded(WorkspacePane& pane, WorkspacePane* replaced) override {
        // A pane without a runtime has not been started. The name of a replaced pane is read here
        // during the call, so a relaunch must keep the old pane alive until its observers have
        // been told.
        said.push_back("added " + nameOf(&pane) + (replaced ? " for " + nameOf(replaced) : "") +
                       (pane.runtime() ? " running" : " not started"));
        // Throws after the entry is recorded, so a test can show both that the observer was told
        // and that the failure came from it.
        if (throwsOnAdd) throw std::runtime_error("no view");
    }
    void paneLeft(WorkspacePane& pane) override { said.push_back("left " + nameOf(&pane)); }
    void hostEvent(WorkspacePane& pane, const TermMux::PaneEventMailbox::Message& message) override {
        // The cast yields null for any other kind of host event, so those are passed over.
        if (auto* title = message.host.event.as<TermSession::Event::TitleChanged>())
            titles.push_back(nameOf(&pane) + " " + title->title);
    }
    void paneExited(WorkspacePane& pane, const TermMux::PaneExit&) override {
        exited.push_back(&pane);
    }
};

// Members are built in this order and destroyed in reverse. The workspace holds the loop's poster
// and the spawner's address, so both come before it, and tab and first are each read from the
// member above. heard is destroyed before the workspace, which is why TearDown must take it off
// the tab.
struct TabSpawnTest : ::testing::Test {
    TestMainLoop loop;
    LineSpawner spawner;
    TermMux::Workspace workspace{loop.poster(), &spawner};
    // The first pane is handed in ready made instead of being asked of the spawner, so the
    // spawner's requests and lines concern the panes a test makes itself.
    TabModel& tab = workspace.openWindow(programPane("first", waitsForExitCode));
    WorkspacePane* first = tab.tree().panes().front();
    Heard heard;
    void SetUp() override {
        // Observing comes before starting, so nothing the first program reports can go unheard.
        tab.addObserver(heard);
        tab.start(*first);
    }
    void TearDown() override { tab.removeObserver(heard); }
    // The folder doubles as the pane's name in what is heard: in("b") gives "added b not started".
    PaneLaunchRequest in(const std::string& folder) {
        PaneLaunchRequest request;
        request.directory = folder;
        return request;
    }
};

// A launch context whose login shell is the given one, without shell integration.
TermMux::PaneLaunchContext shellContext(const std::string& shell) {
    TermMux::PaneLaunchContext context;
    // A fixed environment keeps the shells from depending on the variables of whoever runs the
    // tests.
    context.applicationEnvironment = {{"PATH", "/usr/bin:/bin"}, {"PS1", "$ "}};
    context.shellIntegrationDefault = false;
    context.loginShell = shell;
    context.homeFolder = "/";
    return context;
}

// A session that runs the launch's program as it is.
std::shared_ptr<TermMux::Testing::ProgramSession> sessionRunning(
    const TermMux::PaneLaunch& launch) {
    TermSession::TerminalLaunch terminal;
    terminal.executable = launch.program.executable;
    terminal.arguments = launch.program.arguments;
    terminal.environment = launch.program.environment;
    // A launch that names no folder runs in the root folder.
    terminal.directory = launch.program.directory.value_or("/");
    return std::make_shared<TermMux::Testing::ProgramSession>(terminal);
}

}  // namespace

TEST_F(TabSpawnTest, ASplitAsksTheSpawnerTellsTheObserversThenStartsTheProgram) {
    // Lines are handed out in the order panes are spawned, so this one goes to the split below.
    spawner.lines.push_back(titlesThenWaits);
    WorkspacePane* made = tab.split(first, in("b"), LayoutAxis::horizontal);
    ASSERT_NE(made, nullptr);
    // The order shows in two places: the observer saw no runtime while it was being told, yet the
    // runtime exists once split has returned.
    EXPECT_EQ(heard.said, std::vector<std::string>{"added b not started"});
    EXPECT_EQ(tab.tree().panes(), (std::vector<WorkspacePane*>{first, made}));
    EXPECT_TRUE(tab.owns(*made));
    ASSERT_NE(made->runtime(), nullptr);
    programOf(*made).type("split\n");
    // The title comes from another process and is delivered through the main loop, so the loop has
    // to run until it arrives; checking straight after typing would find nothing yet.
    ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty(); }));
    EXPECT_EQ(heard.titles, std::vector<std::string>{"b split"});
}

TEST_F(TabSpawnTest, ASplitThatCannotBeMadeOrShownLeavesTheTabAsItWas) {
    // An unchanged revision shows that the refused split left the tree alone. The second failure
    // below is checked by its panes, owned count and focus instead.
    const auto revision = tab.tree().revision();
    spawner.refuses = true;
    EXPECT_THROW((void)tab.split(first, in("refused"), LayoutAxis::vertical), std::runtime_error);
    EXPECT_TRUE(heard.said.empty());
    EXPECT_EQ(tab.tree().revision(), revision);

    spawner.refuses = false;
    heard.throwsOnAdd = true;
    // Here the spawner does deliver a pane and the observer then throws. The split has to take the
    // new pane out of the tree, give up owning it and still let the exception through.
    EXPECT_THROW((void)tab.split(first, in("unshown"), LayoutAxis::vertical), std::runtime_error);
    EXPECT_EQ(heard.said, std::vector<std::string>{"added unshown not started"});
    EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{first});
    EXPECT_EQ(tab.ownedCount(), 1u);
    EXPECT_EQ(tab.focused(), first);
    // A target outside the tree asks nobody.
    EXPECT_EQ(tab.split(nullptr, in("none"), LayoutAxis::vertical), nullptr);
    // Three splits were asked for, and one request is on record: the call with a null target
    // returned before reaching the spawner.
    EXPECT_EQ(spawner.requests.size(), 1u);
}

TEST_F(TabSpawnTest, ARelaunchReplacesAnEndedPaneWithOneLikeItThatRuns) {
    // The first line ends its program at once, with code 3; the second is for the pane the
    // relaunch makes.
    spawner.lines = {"exit 3", titlesThenWaits};
    // The relaunch below asks with the folder the ended pane itself reports, "/", and not with the
    // "/tmp" requested here.
    WorkspacePane* ended = tab.split(first, in("/tmp"), LayoutAxis::horizontal);
    ASSERT_NE(ended, nullptr);
    // Name, colour, privacy, focus and zoom are all given values a new pane would not have by
    // itself, so the checks after the relaunch prove that each was carried over.
    ended->customName = "build";
    ended->color = OmbryLibrary::PaneColor::green;
    ended->session().privacyState().setPrivate(true);
    tab.focus(ended);
    (void)tab.toggleZoom();
    ASSERT_TRUE(loop.runUntil([&] { return !heard.exited.empty(); }));
    ASSERT_EQ(heard.exited.front(), ended);
    heard.said.clear();

    WorkspacePane* fresh = tab.relaunch(ended);
    ASSERT_NE(fresh, nullptr);
    // Asked like the old pane (its folder), told while the old one was still alive.
    EXPECT_EQ(spawner.requests.back().directory, std::optional<std::string>("/"));
    // The new pane already bears the name "build" when it is announced, and the old one leaves
    // only after that. Both entries would read differently if the name were copied later.
    EXPECT_EQ(heard.said,
              (std::vector<std::string>{"added build for build not started", "left build"}));
    EXPECT_EQ(tab.tree().panes(), (std::vector<WorkspacePane*>{first, fresh}));
    EXPECT_EQ(tab.focused(), fresh);
    EXPECT_EQ(tab.zoomed(), fresh);
    EXPECT_EQ(fresh->color, OmbryLibrary::PaneColor::green);
    EXPECT_TRUE(fresh->isPrivate());
    // The new program runs (and, private, reports no title).
    programOf(*fresh).type("again\n4\n");
    // The program takes "again" as its title and "4" as its exit code. Since a private pane
    // reports no title, its exit is the sign that it ran; the count is two because the first exit
    // is still listed.
    ASSERT_TRUE(loop.runUntil([&] { return heard.exited.size() == 2; }));
    EXPECT_EQ(heard.exited.back(), fresh);
}

TEST_F(TabSpawnTest, ClosingAPaneWhoseShellExitedFocusesItsNeighbour) {
    spawner.lines.push_back("exit 0");
    WorkspacePane* ended = tab.split(first, in("ended"), LayoutAxis::vertical);
    tab.focus(ended);
    // Taken before the close, since the raw pointer may not be followed afterwards. That it has
    // expired shows the tab held the last reference.
    std::weak_ptr<WorkspacePane> weakEnded = ended->weak_from_this();
    ASSERT_TRUE(loop.runUntil([&] { return !heard.exited.empty(); }));
    const auto removal = tab.close(ended, bounds, {SplitDirection::up});
    EXPECT_TRUE(removal.removed);
    EXPECT_TRUE(removal.wasFocused);
    // The vertical split put the new pane below the first, so looking up from it finds the first.
    EXPECT_EQ(removal.successor, first);
    EXPECT_TRUE(weakEnded.expired());
    EXPECT_EQ(tab.tree().panes(), std::vector<WorkspacePane*>{first});
    // The last pane stays in the tree; its program is ended.
    EXPECT_FALSE(tab.close(first, bounds, {SplitDirection::up}).removed);
    // Nobody typed an exit code to the first program, so this second exit can come only from the
    // close.
    ASSERT_TRUE(loop.runUntil([&] { return heard.exited.size() == 2; }));
    EXPECT_EQ(heard.exited.back(), first);
}

// Recording, undoing and applying are separate steps: the caller records the shape from before its
// change, undo and redo hand back a shape, and rearrange puts it on the tree.
TEST_F(TabSpawnTest, ALayoutChangeIsUndoneAndRedoneThroughTheModel) {
    WorkspacePane* b = tab.split(first, in("b"), LayoutAxis::horizontal);
    WorkspacePane* c = tab.split(b, in("c"), LayoutAxis::vertical);
    const auto before = tab.tree().shape();
    // The panes ran first, b, c; the exchange makes them c, b, first.
    tab.swap(first, c);
    const auto after = tab.tree().shape();
    tab.recordLayoutChange(before);
    EXPECT_EQ(tab.history().undoStack().size(), 1u);

    auto undone = tab.undoLayoutChange();
    ASSERT_TRUE(undone);
    tab.rearrange(*undone);
    EXPECT_EQ(tab.tree().shape(), before);
    // The test has not passed the later shape to the model, so redo can return it only because the
    // model kept it by itself.
    auto redone = tab.redoLayoutChange();
    ASSERT_TRUE(redone);
    tab.rearrange(*redone);
    EXPECT_EQ(tab.tree().shape(), after);

    // A pane closed since drops out of the older shape; a pane the shape lacks goes below.
    tab.recordLayoutChange(after);
    // The recorded shape is c beside b over first. Closing b and splitting c leaves the order c,
    // d, first. Undoing drops the missing b, which puts first directly beside c, and adds d at the
    // end: c, first, d.
    ASSERT_TRUE(tab.close(b, bounds, {SplitDirection::left}).removed);
    WorkspacePane* d = tab.split(c, in("d"), LayoutAxis::horizontal);
    undone = tab.undoLayoutChange();
    ASSERT_TRUE(undone);
    tab.rearrange(*undone);
    EXPECT_EQ(tab.tree().panes(), (std::vector<WorkspacePane*>{c, first, d}));
    // Two shapes were on the stack, the one redo put back and the one recorded after it; the undo
    // took the newer.
    EXPECT_EQ(tab.history().undoStack().size(), 1u);
}

TEST_F(TabSpawnTest, ASavedLayoutTakesOverTheTabAndEndsThePanesItLeavesOut) {
    WorkspacePane* kept = tab.split(first, in("kept"), LayoutAxis::horizontal);
    // Gives the history an entry, so that finding it empty after the restore means something.
    tab.recordLayoutChange(tab.tree().shape());
    std::weak_ptr<WorkspacePane> weakFirst = first->weak_from_this();
    spawner.lines.push_back(titlesThenWaits);
    // Spawned directly, the pane belongs to no tab yet. The shared pointer keeps it alive until
    // restore receives it in its list, and it is started here because no split does so.
    auto saved = spawner.spawn(in("saved"));
    WorkspacePane* arriving = saved.get();
    tab.start(*arriving);
    heard.said.clear();

    using Shape = TabModel::History::Snapshot;
    tab.restore(Shape::split(LayoutAxis::vertical, 0.3, Shape::leaf(arriving), Shape::leaf(kept)),
                {saved});
    EXPECT_EQ(tab.tree().panes(), (std::vector<WorkspacePane*>{arriving, kept}));
    // The arriving pane is not announced as added; observers hear just of the pane that the layout
    // leaves out.
    EXPECT_EQ(heard.said, std::vector<std::string>{"left first"});
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_TRUE(tab.owns(*arriving));
    // The focus was on the first pane, which is gone, so it has to land on one in the new layout.
    EXPECT_EQ(tab.focused(), arriving);
    EXPECT_TRUE(tab.history().undoStack().empty());
    programOf(*arriving).type("restored\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty(); }));
    EXPECT_EQ(heard.titles, std::vector<std::string>{"saved restored"});
}

// A missing spawner is a logic_error, unlike the runtime_error of a spawner that refuses, and the
// tree keeps its one pane.
TEST(TabSpawnWithoutSpawnerTest, ATabWithoutASpawnerMakesNoPane) {
    TabModel alone(TermMux::Testing::countedPane("a"));
    WorkspacePane* a = alone.tree().panes().front();
    EXPECT_THROW((void)alone.split(a, PaneLaunchRequest{}, LayoutAxis::vertical), std::logic_error);
    EXPECT_THROW((void)alone.relaunch(a), std::logic_error);
    EXPECT_EQ(alone.tree().panes().size(), 1u);
}

// The launching spawner: the login shell (or the fallback, with its warning) in the requested
// folder, with the pane's identifier the launch chose.
TEST(LaunchingPaneSpawnerTest, RunsTheLoginShellInTheRequestedFolderWithThePanesIdentity) {
    TestMainLoop loop;
    // The shell's $PWD is compared as text below, so symbolic links in the temporary path are
    // resolved first.
    const std::string folder =
        std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
    for (const std::string shell : {"/bin/sh", "/nonexistent/shell"}) {
        SCOPED_TRACE(shell);
        std::string paneID;
        // The first callable supplies the launch context; the second turns the finished launch
        // into a session, which is where the test picks up the chosen identifier.
        TermMux::LaunchingPaneSpawner spawner(
            [&] { return shellContext(shell); },
            [&](TermMux::PaneLaunch launch, const PaneLaunchRequest&) {
                paneID = launch.paneID;
                return sessionRunning(launch);
            });
        TermMux::Workspace workspace{loop.poster(), &spawner};
        TabModel& tab = workspace.openWindow(programPane("first", waitsForExitCode));
        Heard heard;
        tab.addObserver(heard);
        PaneLaunchRequest request;
        request.directory = folder;
        WorkspacePane* pane = tab.split(tab.tree().panes().front(), request, LayoutAxis::vertical);
        ASSERT_NE(pane, nullptr);
        // The warning must be empty for the shell that exists and present for the one that does
        // not.
        EXPECT_EQ(pane->launchWarning.empty(), shell == "/bin/sh") << pane->launchWarning;
        // The raw string leaves the backslashes for printf to interpret, and the shell itself
        // expands both variables, so the title reports the folder and identifier the running
        // program really has. The separate newline submits the command.
        programOf(*pane).type(R"(printf '\033]2;%s %s\007' "$PWD" "$OMBRY_PANE_ID"; exit)"
                              "\n");
        ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty(); }));
        EXPECT_EQ(heard.titles.front(), "unnamed " + folder + " " + paneID);
        // heard is destroyed before the workspace at the end of each round, so it must be off the
        // tab by then.
        tab.removeObserver(heard);
    }
}

// A request for a remote target spawns its ssh program, not the login shell: the plan's program
// with the plan's arguments and agent socket, without shell integration, and the model hears of
// the pane before that program starts.
TEST(LaunchingPaneSpawnerTest, ARemoteRequestRunsThePlansSshProgram) {
    TestMainLoop loop;
    // The process number keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("ombry-spawner-ssh-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto fakeSsh = folder / "ssh";
    {
        // The inner scope closes the script before it is run: its text is then written out, and
        // Linux refuses to execute a file still open for writing.
        std::ofstream script(fakeSsh);
        script << "#!/bin/sh\nprintf '\\033]2;%s|%s\\007' \"$*\" \"$SSH_AUTH_SOCK\"\n"
                  "read code; exit $code\n";
    }
    std::filesystem::permissions(fakeSsh, std::filesystem::perms::owner_all);
    OmbryLibrary::SSHLaunchPlan plan;
    plan.executable = fakeSsh.string();
    // The leading "ssh" is the program's own name, which "$*" leaves out, so the title expected
    // below begins at "-p".
    plan.arguments = {"ssh", "-p", "2222", "--", "alice@build.example"};
    plan.environment = {{"SSH_AUTH_SOCK", "/run/agent.sock"}};
    plan.destination = "alice@build.example";
    plan.label = "build";
    PaneLaunchRequest request;
    request.remote = OmbryLibrary::SSHTarget::fromPlan(plan);
    ASSERT_TRUE(request.remote);

    std::optional<TermMux::PaneLaunch> launched;
    TermMux::LaunchingPaneSpawner spawner(
        [] { return shellContext("/bin/sh"); },
        [&](TermMux::PaneLaunch launch, const PaneLaunchRequest& asked) {
            // Kept for the checks after the split, because the launch exists only during this
            // call.
            launched = launch;
            auto session = sessionRunning(launch);
            session->setRemote(asked.remote);
            return session;
        });
    TermMux::Workspace workspace{loop.poster(), &spawner};
    TabModel& tab = workspace.openWindow(programPane("first", waitsForExitCode));
    Heard heard;
    tab.addObserver(heard);
    WorkspacePane* pane = tab.split(tab.tree().panes().front(), request, LayoutAxis::vertical);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(heard.said, std::vector<std::string>{"added unnamed not started"});
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->program.executable, fakeSsh.string());
    EXPECT_FALSE(launched->program.integrated);
    EXPECT_FALSE(launched->shellWarning);
    EXPECT_EQ(pane->session().remote(), request.remote);
    ASSERT_TRUE(loop.runUntil([&] { return !heard.titles.empty(); }));
    EXPECT_EQ(heard.titles.front(), "unnamed -p 2222 -- alice@build.example|/run/agent.sock");
    // The script reads this as its exit code. Waiting for the exit means it has finished before
    // its folder is removed.
    programOf(*pane).type("0\n");
    ASSERT_TRUE(loop.runUntil([&] { return !heard.exited.empty(); }));
    tab.removeObserver(heard);
    std::filesystem::remove_all(folder);
}
