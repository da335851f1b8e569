/*
 * Checks the lines that the menu bar shows for running commands and coding agents. Stub panes
 * supply a command with a chosen age, the hub decides whether it is an agent, and its board holds
 * the state last accepted from notifications or hooks. The activity combines these into lines, a
 * short title and a menu. One setting, shared by the process, controls whether notifications are
 * noted and whether the timer runs, so each test starts with it off. Most tests use simple word
 * rules for agents; the last one uses the library's.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/profile/AppDefaults.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::StubPaneSession;
using Line = MenuBarActivity::Line;
using Clock = MenuBarActivity::Clock;

namespace {

constexpr auto fromTerminal = OmbryLibrary::AgentEvent::Source::terminal;
// The source matters to the board: once a hook has reported, terminal notifications no longer
// replace its state, apart from an end.
constexpr auto fromHook = OmbryLibrary::AgentEvent::Source::hook;

// Agents named by the command's first word, with the state read from "approval" or "failed".
class WordAgents final : public AgentKinds {
  public:
    // The raw line is compared from its first character: "claude --resume" matches, " claude" and
    // "sudo claude" do not.
    std::optional<AgentKind> detect(std::string_view line) const override {
        if (line.starts_with("claude")) return AgentKind::claudeCode;
        if (line.starts_with("codex")) return AgentKind::codex;
        return std::nullopt;
    }
    std::optional<AgentState> terminalSignal(std::string_view title, std::string_view body,
                                             AgentKind) const override {
        // Title and body are searched together, so a word in either counts. "approval" wins over
        // "failed", and text with neither means that the agent waits for input.
        const std::string text = std::string(title) + " " + std::string(body);
        if (text.find("approval") != std::string::npos) return AgentState::waitingForPermission;
        if (text.find("failed") != std::string::npos) return AgentState::error;
        return AgentState::waitingForInput;
    }
};

struct MenuBarActivityTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        hub.setKinds(std::make_shared<WordAgents>());
        // Off until a test turns it on, whatever an earlier test of the process left.
        AppDefaults::shared().set(MenuBarActivity::enabledKey, false);
    }
    void TearDown() override { AppDefaults::shared().set(MenuBarActivity::enabledKey, false); }
    // An event of the pane's agent, as the hub's board merges it.
    void report(const std::string& pane, AgentKind agent, AgentState state,
                OmbryLibrary::AgentEvent::Source source) {
        // Goes straight to the board, past noteNotification and its reading of the text, so a test
        // can set a source and state of its choice.
        OmbryLibrary::AgentEvent event;
        event.pane = pane;
        event.agent = agent;
        event.state = state;
        event.source = source;
        event.time = std::chrono::system_clock::now();
        hub.board().apply(event);
    }
    // A pane whose command started `age` seconds before `now` (finished when asked).
    PaneView* pane(const std::string& command, double age, bool finished = false) {
        auto session = std::make_shared<StubPaneSession>();
        TermSession::CommandLog::Entry entry;
        // The start is counted back from the fixture's fixed time rather than the running clock,
        // which makes the ages exact however slow the test is. A finish time marks the command as
        // no longer running.
        entry.command = command;
        entry.started =
            now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(age));
        if (finished) entry.finished = now;
        session->last = entry;
        // The session is kept so that a test can change the stub after its pane is made. The pane
        // belongs to the fixture, and the returned pointer is only borrowed.
        sessions.push_back(session);
        owned.push_back(Ombry::Testing::stubPane(session));
        return owned.back().get();
    }
    std::vector<std::string> titles(const std::vector<PaneControls*>& panes) {
        std::vector<std::string> out;
        for (const auto& line : reader.lines(panes, now)) out.push_back(line.title);
        return out;
    }

    // The hub the activity reads, and the activity whose lines the tests read.
    DockProgress progress{{}};
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    // Each object here is built on those above it, so the order of declaration must stay. The
    // panes come last and are therefore destroyed first, while the hub and the attention object
    // still exist.
    PaneAttention attention{progress, openPanes};
    AgentHub hub{attention};
    MenuBarActivity reader{hub};
    Clock::time_point now = Clock::now();
    std::vector<std::shared_ptr<StubPaneSession>> sessions;
    std::vector<std::unique_ptr<PaneView>> owned;
};

}  // namespace

TEST_F(MenuBarActivityTest, RunningCommandLines) {
    struct Row {
        const char* name;
        double age;
        bool finished;
        std::vector<std::string> titles;
    };
    // The limit is ten seconds, itself included. 125.7 s is cut to 125 s = 2 min 5 s and shown as
    // 2:05; rounding would give 2:06. A finished command gives no line, however old it is.
    const Row rows[] = {
        {"nine_seconds", 9, false, {}},
        {"ten_seconds", 10, false, {"Command running · 0:10"}},
        {"minutes_truncated", 125.7, false, {"Command running · 2:05"}},
        {"finished_long_ago", 4000, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The setting is off here and lines still appear: it does not control the reading of them.
        EXPECT_EQ(titles({pane("make", row.age, row.finished)}), row.titles);
    }
}

// At 60 seconds each command is old enough for a line, so what excludes it is the kind of pane.
TEST_F(MenuBarActivityTest, PrivateEditorAndSSHPanesNeverGiveALine) {
    PaneView* privatePane = pane("claude", 60);
    privatePane->session().setPrivate(true);
    PaneView* editor = pane("sleep 100", 60);
    // The last session belongs to the pane just made, so each of these changes has to directly
    // follow its call to pane().
    sessions.back()->editor = true;
    PaneView* remote = pane("sleep 100", 60);
    sessions.back()->target = SSHTarget::make("example.org", std::nullopt, std::nullopt);
    EXPECT_TRUE(titles({privatePane, editor, remote}).empty());
    EXPECT_FALSE(hub.agentKind(*privatePane));
}

TEST_F(MenuBarActivityTest, AgentsFirstWithTheirStates) {
    PaneView* one = pane("sleep 100", 30);
    // At five seconds this is under the limit for plain commands, yet an agent gets its line at
    // once.
    PaneView* agent = pane("claude --resume", 5);
    PaneView* two = pane("make", 70);
    // Off: notifications change nothing.
    hub.noteNotification("Claude", "waiting", *agent);
    EXPECT_EQ(hub.board().statuses().size(), 0u);
    AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
    // A working agent keeps its pane's place among the lines. It moves to the front only once it
    // waits for the user, as the next step shows.
    EXPECT_EQ(titles({one, agent, two}),
              (std::vector<std::string>{"Command running · 0:30", "Claude Code: Working",
                                        "Command running · 1:10"}));
    // Contains neither "approval" nor "failed", so the word rules read it as waiting for input.
    hub.noteNotification("Claude", "needs your input", *agent);
    const auto lines = reader.lines({one, agent, two}, now);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Line{"Claude Code: Waiting for you", "", true}));
    // The title shows the first line and counts the others: 3 - 1 = +2. The accessibility text
    // names them all.
    EXPECT_EQ(MenuBarActivity::title(lines).toStdString(), " Claude Code: Waiting for you +2");
    EXPECT_EQ(MenuBarActivity::accessibilityText(lines).toStdString(),
              "Ombry: Claude Code: Waiting for you, Command running · 0:30, "
              "Command running · 1:10");
    // A board entry of another agent kind reads as working.
    report("", AgentKind::codex, AgentState::error, fromTerminal);
    EXPECT_EQ(titles({agent}), (std::vector<std::string>{"Claude Code: Working"}));
    // A hook's report is kept over notifications.
    report("", AgentKind::claudeCode, AgentState::ended, fromHook);
    // By the word rules this text would mean waiting for permission, but the state set by the hook
    // stays.
    hub.noteNotification("Claude", "approval needed", *agent);
    EXPECT_EQ(titles({agent}), (std::vector<std::string>{"Claude Code: Ended"}));
}

TEST_F(MenuBarActivityTest, ACommandBeginningWithASpaceIsNoAgent) {
    // Turned on so that the empty board below comes from the missing agent, not from the setting.
    AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
    PaneView* spaced = pane(" claude", 5);
    PaneView* finished = pane("claude", 50, true);
    EXPECT_FALSE(hub.agentKind(*spaced));
    EXPECT_FALSE(hub.agentKind(*finished));
    // A finished command has no agent any more, so a late notification from its pane is not
    // recorded.
    hub.noteNotification("Claude", "failed", *finished);
    EXPECT_EQ(hub.board().statuses().size(), 0u);
}

TEST_F(MenuBarActivityTest, ToggleRunsTheTimerAndTurningOffEmptiesTheBoard) {
    MenuBarActivity activity(hub);
    AppDefaults::shared().set(MenuBarActivity::enabledKey, false);
    // Starting with the setting off creates neither timer nor item; the toggle below stores the
    // setting and starts the timer.
    activity.start();
    EXPECT_FALSE(activity.isTimerRunning());
    EXPECT_FALSE(activity.item());
    activity.toggle();
    EXPECT_EQ(AppDefaults::shared().boolean(MenuBarActivity::enabledKey), true);
    EXPECT_TRUE(activity.isTimerRunning());
    // Puts an entry on the board; without it, the empty board after the second toggle would show
    // nothing.
    report("x", AgentKind::codex, AgentState::working, fromTerminal);
    activity.toggle();
    EXPECT_FALSE(activity.isTimerRunning());
    EXPECT_EQ(hub.board().statuses().size(), 0u);
    EXPECT_TRUE(activity.shownLines().empty());
    // The menu opened with no lines: only the separator and the hide item.
    activity.rebuildMenu();
    ASSERT_EQ(activity.menu()->actions().size(), 2);
    EXPECT_TRUE(activity.menu()->actions()[0]->isSeparator());
    EXPECT_EQ(activity.menu()->actions()[1]->text().toStdString(), MenuBarActivity::hideTitle);
}

// The Window menu's item gets its check mark whatever its title reads.
TEST_F(MenuBarActivityTest, TheWindowMenuItemIsCheckedUnderATranslatedTitle) {
    MenuBarActivity activity(hub);
    MenuRegistrations targets(MenuDispatcher::shared());
    // The dispatcher finds the activity under this name when it validates the item. The
    // registrations are declared after the activity and so are destroyed before it.
    targets.add(MenuBarActivity::targetName, activity);
    auto bar = MainMenu::make(false);
    std::shared_ptr<MenuItem> found;
    // The search goes by identifier, because the title is about to be replaced.
    for (const auto& item : allItems(*bar))
        if (item->identifier == MainMenu::menuBarActivityIdentifier) found = item;
    ASSERT_TRUE(found);
    found->title = QStringLiteral("Aktivität in der Menüleiste");
    AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
    // No toggle and no start is involved: the check mark follows the stored setting at the moment
    // of validation.
    EXPECT_EQ(MenuDispatcher::shared().validate(*found, nullptr).checked, true);
    AppDefaults::shared().set(MenuBarActivity::enabledKey, false);
    EXPECT_EQ(MenuDispatcher::shared().validate(*found, nullptr).checked, false);
}

// The library's detection and terminal signal: the pane's running command names the agent, the
// notification's text its state.
TEST_F(MenuBarActivityTest, LibraryReadingsFeedTheBoard) {
    // The word rules could not recognise the command below, which begins with a variable
    // assignment.
    hub.setKinds(std::make_shared<LibraryAgentKinds>());
    AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
    // The library has to look past the assignment, the npx runner and its option to reach the
    // package name. With sudo in front, by contrast, no agent is recognised.
    PaneView* agent = pane("FOO=1 npx -y @openai/codex --model o3", 5);
    PaneView* sudo = pane("sudo claude", 5);
    ASSERT_EQ(hub.agentKind(*agent), AgentKind::codex);
    EXPECT_FALSE(hub.agentKind(*sudo));
    hub.noteNotification("Codex", "Approval requested: rm -rf build", *agent);
    hub.noteNotification("Claude", "failed", *sudo);
    const auto* status = hub.board().status(PaneAttention::paneID(*agent));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, AgentState::waitingForPermission);
    EXPECT_FALSE(status->message);  // the notification's text is not kept
    // The second notification came from a pane without an agent and left no entry.
    EXPECT_EQ(hub.board().statuses().size(), 1u);
    // The sudo command gives no line either: it is no agent, and five seconds is too short for a
    // plain command.
    EXPECT_EQ(titles({agent, sudo}), (std::vector<std::string>{"Codex: Needs approval"}));
    // Once hooks have reported, notifications other than an end are ignored.
    report(PaneAttention::paneID(*agent), AgentKind::codex, AgentState::working, fromHook);
    hub.noteNotification("Codex", "build failed", *agent);
    EXPECT_EQ(titles({agent}), (std::vector<std::string>{"Codex: Working"}));
}
