// Sharing a pane's last output with an agent and agent command proposals, over real bash panes
// with shell integration and a real agent bridge socket of the test's own: python3 clients in the
// panes read and propose with the tokens of their environment. The review questions are
// answered here, and time runs on a manual clock.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPResponse.h"
#include "OmbryLibrary/ai/ModelInput.h"
#include "app/agent/AgentBridgeUI.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/profile/AppDefaults.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/PaneSessionServices.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using OmbryLibrary::TerminalMCPActivity;
using Outcome = TerminalMCPActivity::Outcome;
using Kind = TerminalMCPActivity::Kind;
using Testing::spinFor;
using Testing::spinUntil;

// A file that can't be opened yields an empty string rather than an error, so callers can poll for
// a file that has yet to be written.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test's broker lives in a private runtime folder, removed after the last test.
class BrokerRuntimeEnvironment final : public ::testing::Environment {
  public:
    // Runs once before the first test, so every broker started by a test finds the runtime folder
    // already named in the environment; a value set from outside is overwritten.
    void SetUp() override {
        char pattern[] = "/tmp/ombry-agent-share-XXXXXX";
        // mkdtemp writes the final name over the X's in place, which is why the pattern is a
        // writable array and not a pointer to a literal.
        ASSERT_TRUE(::mkdtemp(pattern));
        root_ = pattern;
        fs::permissions(root_, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    void TearDown() override {
        // With an error_code the removal doesn't throw, so a leftover that can't be deleted
        // doesn't fail the run.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

  private:
    fs::path root_;
};
// The registration has to happen before RUN_ALL_TESTS, hence during static initialization.
// GoogleTest takes ownership of the environment and deletes it, so the pointer must not be deleted
// here.
[[maybe_unused]] auto* const brokerEnvironment =
    ::testing::AddGlobalTestEnvironment(new BrokerRuntimeEnvironment);

// Arguments are the answer file, the name of the environment variable that holds the token and,
// for a proposal, a file with the draft. One JSON line is sent and the reply is read until the
// other side closes the connection. The token is named, not passed, so it stays out of the typed
// command line. If connecting fails, the script ends without creating the answer file.
constexpr const char* readClient = R"(import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(os.environ["OMBRY_MCP_SOCKET"])
token = os.environ[sys.argv[2]]
line = {"token": token}
if len(sys.argv) > 3:
    line["command"] = open(sys.argv[3], encoding="utf-8").read()
import json
s.sendall(json.dumps(line, ensure_ascii=False, separators=(",", ":")).encode() + b"\n")
data = b""
while True:
    part = s.recv(65536)
    if not part:
        break
    data += part
open(sys.argv[1], "wb").write(data)
)";

// Time for the grants: a manual monotonic clock whose timers run when it passes them. It starts
// an hour ahead, so the broker's own test of an approval against the real clock never fails on a
// slow machine.
struct ManualTime {
    AgentBridgeUI::Clock::time_point now = AgentBridgeUI::Clock::now() + std::chrono::hours(1);
    // Pairs of deadline and work, not sorted by deadline; an entry is removed before its work
    // runs, so it fires at most once.
    std::vector<std::pair<AgentBridgeUI::Clock::time_point, AgentBridgeUI::Work>> timers;

    // Due work is first taken out of the list and only then run, because running it may schedule
    // new timers and change the list while it is being walked. A timer added by such work waits
    // for the next call, even if its deadline has already passed.
    void advance(std::chrono::seconds by) {
        now += by;
        std::vector<AgentBridgeUI::Work> due;
        std::erase_if(timers, [&](auto& timer) {
            // A deadline equal to now counts as due: a 60 second timer still waits after 59
            // seconds and runs once one more is added.
            if (timer.first > now) return false;
            due.push_back(std::move(timer.second));
            return true;
        });
        for (auto& work : due) work();
    }
};

// The public members are there for openProposalWindow, a free function outside the fixture; the
// tests themselves derive from this class and also reach the protected ones.
class AgentSharingTest : public ::testing::Test {
  public:
    static bool readyPane(PaneView* in) { return ready(in); }
    TerminalMCPController& share() { return services->bridge.share(); }
    TerminalMCPProposals& proposals() { return services->bridge.proposals(); }
    // Label of the button that the next question is answered with. It stays set between questions,
    // and a label that no button carries leaves the question without a choice.
    QString answer;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    TerminalWindowOpening opening{Ombry::Testing::testTabServices(),
                                  Ombry::Testing::testWorkspace()};
    // Always active and always grabbing: only its switch and the agent bridge's hooks matter.
    SecureKeyboardEntry secureEntry{
        {[] { return true; }, [] { return true; }, [] {}, [] { return true; }}};

  protected:
    // The order matters: the bridge's effects and the secure entry hooks are in place before the
    // first pane opens, and client.py is already in the folder where its shell starts, so a plain
    // "python3 client.py" finds it.
    void SetUp() override {
        Testing::qtApp();
        home = fs::path(homeFolder.path().toStdString());
        services.emplace(bridgeUI());
        services->bridge.installPaneEffects(*effects, openPanes);
        secureEntry.connectAgentBridge(services->bridge);
        ASSERT_TRUE(services->bridge.broker());
        // The temporary stream is flushed and closed at the end of this statement, so the script
        // is complete before any shell can run it.
        std::ofstream(home / "client.py") << readClient;
        Testing::useShellPanes("bash", home.string(), &services->services, effects,
                               services->secureState);
        PaneLaunchRequest request;
        request.directory = home.string();
        tab =
            TabContentView::open(Ombry::Testing::testTabServices(),
                                              Ombry::Testing::testWorkspace(), request, {900, 520});
        window = TerminalWindow::make(tab, {900, 520});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
        // Taken last, so anything recorded while the fixture was set up is left out of the
        // decisions a test sees.
        recordsBefore = services->bridge.activity().entries().size();
    }
    // Grants are closed while the bridge and panes still exist, and secure entry is switched off
    // before its hooks are disconnected. This also runs when an assertion in SetUp failed, so
    // nothing here may assume that a window was opened.
    void TearDown() override {
        if (sheet) sheet->reject();
        share().revokeShare(false);
        proposals().closeActive();
        // The switch is also kept in the shared defaults, which outlive the fixture; a value left
        // on there would reach the next test, so either sign of it is enough to reset.
        if (secureEntry.isEnabled() ||
            AppDefaults::shared().boolean(SecureKeyboardEntry::defaultsKey) == true)
            secureEntry.set(false);
        secureEntry.disconnectAgentBridge();
        for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
        // Gives the event loop time to finish the closing before the members are destroyed.
        spinFor(50ms);
    }

    // The bridge's clock and timers are the manual time; its questions are answered here and
    // its sheets kept.
    AgentBridgeUI bridgeUI() {
        AgentBridgeUI ui;
        ui.now = [this] { return time.now; };
        ui.schedule = [this](std::chrono::seconds after, AgentBridgeUI::Work work) {
            // The deadline is fixed from the manual time at the moment of scheduling, so only
            // advance() can bring it closer.
            time.timers.emplace_back(time.now + after, std::move(work));
        };
        // No modal loop is entered: the alert is inspected in place and the button labelled as in
        // answer is returned, or null when there is none.
        ui.runModal = [this](QMessageBox& alert) -> QAbstractButton* {
            questions.push_back(alert.text());
            // Only a question with a text view updates this; after one without, the text of an
            // earlier question is still here.
            if (auto* view = alert.findChild<QPlainTextEdit*>()) shown = view->toPlainText();
            // Holds for each question asked in these tests: Return must never approve anything. A
            // question with no default button fails this too.
            EXPECT_EQ(alert.defaultButton() ? alert.defaultButton()->text() : QString(),
                      QStringLiteral("Cancel"));
            // The alert is shown only when a picture is wanted, with a short spin so that it is
            // painted before it is grabbed. Clearing the name limits the request to one question.
            if (!pictureName.empty()) {
                alert.show();
                spinFor(100ms);
                Testing::keepPicture(alert.grab().toImage(), pictureName);
                alert.hide();
                pictureName.clear();
            }
            // Runs before the answer is looked up, so the hook acts while the question is still
            // open and may even change the answer.
            if (whileAsked) whileAsked(alert);
            for (auto* button : alert.buttons())
                if (button->text() == answer) return button;
            return nullptr;
        };
        ui.showSheet = [this](TabbedWindow& window, QMessageBox* alert) {
            // Unlike runModal, this shows the real sheet and returns at once; the test then
            // presses its buttons itself.
            AgentBridgeUI::showWindowSheet(window, alert);
            sheet = alert;
        };
        return ui;
    }

    static bool ready(PaneView* in) {
        return Testing::ShellWindow::waitForPrompt(in) && spinUntil([] {
                   return QGuiApplication::applicationState() == Qt::ApplicationActive;
               });
    }
    // Types the line, waits for the next prompt and for the command to become the pane's last
    // public output.
    static bool run(PaneView* in, const std::string& line) {
        if (!Testing::ShellWindow::run(in, line)) return false;
        return spinUntil([&] {
            const auto last = lastPublicCommandOutput(*in);
            return last && last->first.command == line && in->isAtEmptyLocalPrompt();
        });
    }
    // Waits for a command that leaves no public output (private, hidden input).
    static bool runUnshared(PaneView* in, const std::string& line) {
        return Testing::ShellWindow::run(in, line) &&
               spinUntil([&] { return in->isAtEmptyLocalPrompt(); });
    }
    // Runs the python client in the pane; answers the one response line.
    std::string client(PaneView* in, const std::string& tokenVariable,
                       const std::optional<std::string>& draft = std::nullopt) {
        // A new number for each call gives each client its own file, so an earlier reply can't be
        // mistaken for this one.
        const fs::path answer = home / ("answer-" + std::to_string(++clients));
        std::string line = "python3 client.py " + answer.string() + " " + tokenVariable;
        // The draft travels in a file so that the shell can't alter it: leading and trailing
        // spaces, for instance, would be lost on an unquoted command line.
        if (draft) {
            const fs::path draftFile = home / ("draft-" + std::to_string(clients));
            std::ofstream(draftFile, std::ios::binary) << *draft;
            line += " " + draftFile.string();
        }
        EXPECT_TRUE(Testing::ShellWindow::run(in, line));
        // The file may exist for a moment before its content is written, so the wait is for the
        // newline that ends a response. On a timeout the failure is recorded and whatever is there
        // is returned.
        EXPECT_TRUE(spinUntil([&] { return contentsOf(answer).ends_with("\n"); }, 20s));
        return contentsOf(answer);
    }
    // The share and draft decisions recorded since the test began.
    std::vector<std::pair<Kind, Outcome>> decisions() const {
        std::vector<std::pair<Kind, Outcome>> found;
        const auto entries = services->bridge.activity().entries();
        for (std::size_t index = recordsBefore; index < entries.size(); ++index)
            if (entries[index].kind == Kind::shareApproval ||
                entries[index].kind == Kind::draftReview)
                found.emplace_back(entries[index].kind, entries[index].outcome);
        return found;
    }
    std::vector<Outcome> shareOutcomes() const {
        std::vector<Outcome> found;
        for (const auto& [kind, outcome] : decisions())
            if (kind == Kind::shareApproval) found.push_back(outcome);
        return found;
    }
    // A missing token becomes an empty string, so a test that depends on a real one should check
    // it first.
    std::string tokenOf(PaneView* in) const {
        return Testing::sessionOf(in).terminalMCPToken().value_or("");
    }
    // Shares the pane's last output through its menu action, allowing the read.
    void allow(PaneView* in) {
        answer = QStringLiteral("Allow One Read");
        in->perform("shareLastOutputWithAgent:", 0);
    }

    // Declared before the services and so destroyed after them: the clock still exists while a
    // bridge is being torn down.
    ManualTime time;
    QTemporaryDir homeFolder;
    std::optional<Testing::PaneSessionServices> services;
    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
    fs::path home;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    // Becomes null when the pane is destroyed, as happens after its window closes.
    QPointer<PaneView> pane;
    std::size_t recordsBefore = 0;
    int clients = 0;
    QStringList questions;
    QString shown;
    // Called for every question once set, not just for the next one.
    std::function<void(QMessageBox&)> whileAsked;
    std::string pictureName;  // the next question is kept as this picture
    // Becomes null when the sheet is deleted, which is how a test can tell that it has gone.
    QPointer<QMessageBox> sheet;
};

// Compared byte for byte with what the client received, including the closing newline.
const std::string refusedRead = "{\"error\":\"No approved output is available.\"}\n";

TEST_F(AgentSharingTest, TheReviewedTextIsReadOnceAndTheGrantExpires) {
    ASSERT_TRUE(ready(pane));
    const std::string token = tokenOf(pane);
    ASSERT_EQ(token.size(), 64u);
    // The double quotes let the shell expand the variable, so the token appears in the output
    // while the command line holds only the variable's name.
    const std::string line = "ls -la /etc; echo \"pane token $OMBRY_MCP_TOKEN end\"";
    ASSERT_TRUE(run(pane, line));
    const auto raw = lastPublicCommandOutput(*pane);
    ASSERT_TRUE(raw);
    // Without this the masking checks below could pass simply because the token was never printed.
    ASSERT_NE(raw->second.find(token), std::string::npos);
    pictureName = "agent-share-review";
    allow(pane);
    ASSERT_EQ(questions, QStringList{QStringLiteral("Share Last Output with Agent?")});
    // Built in two steps, masking the raw output and then filtering it. The same string is
    // compared with what the review shows and with what the client receives, so the agent gets
    // exactly what was approved.
    const std::string expected =
        OmbryLibrary::ModelInput::filteredOutput(
            share().maskedOutput(raw->second, *pane), line, 5000)
            .text;
    EXPECT_EQ(shown.toStdString(), expected);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("pane token \u2039masked\u203A end")));
    EXPECT_FALSE(shown.contains(QString::fromStdString(token)));
    EXPECT_EQ(pane->toastText(),
              QString::fromUtf8("Agent output approved for one read \u00B7 60 seconds"));
    EXPECT_EQ(shareOutcomes(), std::vector{Outcome::approved});

    const std::string firstLine = client(pane, "OMBRY_MCP_TOKEN");
    ASSERT_TRUE(firstLine.ends_with("\n"));
    // The decoder is given the response without its closing newline.
    const auto first = OmbryLibrary::TerminalMCPResponse::decode(
        std::string_view(firstLine).substr(0, firstLine.size() - 1));
    ASSERT_TRUE(first) << firstLine;
    EXPECT_EQ(first->text, expected);
    // The single read is used up, yet the grant below still counts as active until its time runs
    // out.
    EXPECT_EQ(client(pane, "OMBRY_MCP_TOKEN"), refusedRead);
    // A new command does not withdraw the grant; the expiry does.
    ASSERT_TRUE(share().activeGrant());
    time.advance(59s);
    EXPECT_TRUE(share().activeGrant());
    // Brings the total to exactly 60 seconds, at which the expiry timer is due.
    time.advance(1s);
    EXPECT_FALSE(share().activeGrant());
    // The extra parentheses keep the macro from splitting the list at its comma; a one-element
    // list does without them.
    EXPECT_EQ(shareOutcomes(), (std::vector{Outcome::approved, Outcome::expired}));
}

// The cases share one pane and run in order, and some start from the state the one before them
// left. Reordering them or adding one in between needs care.
TEST_F(AgentSharingTest, OutputThatMayNotLeaveThePaneIsRefused) {
    ASSERT_TRUE(ready(pane));
    const QString noOutput = QStringLiteral("No eligible output from a completed command.");
    const QString notHere = QStringLiteral("Share from an empty, public local shell prompt.");
    struct Case {
        const char* name;
        std::function<bool()> setUp;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"blank output", [&] { return run(pane, "printf '  \\n\\t\\n'"); }, noOutput},
        {"hidden input",
         [&] {
             pane->focusSurface();
             // Typed key by key because read -s shows no new prompt, which the run helpers would
             // wait for.
             QTest::keyClicks(pane->surface(), QStringLiteral("read -s secret"));
             QTest::keyClick(pane->surface(), Qt::Key_Return);
             // The secret may only be typed once the terminal reports hidden input; any earlier
             // and it could be echoed as ordinary text.
             if (!spinUntil([&] { return pane->surfaceSession()->isInputHidden() == true; }))
                 return false;
             return runUnshared(pane, "hunter2");
         },
         noOutput},
        {"private command",
         [&] {
             pane->togglePrivateSession();
             const bool ran = runUnshared(pane, "echo private");
             // The pane is public again before sharing is tried, so the refusal comes from the
             // command having been private and not from the pane; the expected message shows the
             // difference.
             pane->togglePrivateSession();
             return ran;
         },
         noOutput},
        {"private pane",
         [&] {
             // Left private on purpose for the check; the next case switches it back.
             pane->togglePrivateSession();
             return true;
         },
         notHere},
        {"secure keyboard entry",
         [&] {
             if (pane->isPrivate()) pane->togglePrivateSession();
             // Provides output that could be shared, so that secure entry alone is the reason for
             // the refusal.
             if (!run(pane, "echo visible")) return false;
             secureEntry.set(true);
             return true;
         },
         notHere},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(each.setUp());
        // If a question did appear it would be approved, and the checks below would then see both
        // the question and a grant.
        answer = QStringLiteral("Allow One Read");
        questions.clear();
        share().shareLastOutput(*pane, openPanes);
        EXPECT_EQ(pane->toastText(), each.toast);
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_FALSE(share().activeGrant());
    }
    secureEntry.set(false);
    // A refusal before any question is asked leaves no share decision in the record.
    EXPECT_TRUE(shareOutcomes().empty());
}

TEST_F(AgentSharingTest, OutputChangedDuringTheReviewOrCanceledIsNotShared) {
    ASSERT_TRUE(ready(pane));
    ASSERT_TRUE(run(pane, "echo reviewed"));
    answer = QStringLiteral("Cancel");
    share().shareLastOutput(*pane, openPanes);
    EXPECT_EQ(shareOutcomes(), std::vector{Outcome::canceled});
    // Another command finishes while the question is up.
    whileAsked = [&](QMessageBox&) { EXPECT_TRUE(run(pane, "echo changed")); };
    allow(pane);
    EXPECT_EQ(pane->toastText(),
              QStringLiteral("The pane changed while you reviewed the output."));
    EXPECT_FALSE(share().activeGrant());
    EXPECT_EQ(shareOutcomes(), (std::vector{Outcome::canceled, Outcome::unavailable}));
}

TEST_F(AgentSharingTest, WrongTokensAreRefusedAndLeaveTheGrant) {
    ASSERT_TRUE(ready(pane));
    ASSERT_TRUE(run(pane, "echo shared"));
    allow(pane);
    ASSERT_TRUE(share().activeGrant());
    std::string offByOne = tokenOf(pane);
    // Changes the last character whatever it was, and keeps the length: a final 'a' becomes 'b',
    // anything else becomes 'a'.
    offByOne.back() = offByOne.back() == 'a' ? 'b' : 'a';
    // Freshly made by the broker, so it has the form of a real token but belongs to no pane.
    const auto otherPaneToken = services->bridge.broker()->makeToken();
    for (const std::string& wrong : {offByOne, *otherPaneToken, std::string(), tokenOf(pane) + "0"})
        EXPECT_FALSE(share().deliver(wrong));
    // None of the failed attempts used up the one read, which the right token can still take.
    ASSERT_TRUE(share().activeGrant());
    const auto delivery = share().deliver(tokenOf(pane));
    ASSERT_TRUE(delivery);
    EXPECT_NE(delivery->packet.find("shared"), std::string::npos);
    EXPECT_FALSE(share().deliver(tokenOf(pane)));
}

TEST_F(AgentSharingTest, EveryListedEventRevokesTheGrant) {
    ASSERT_TRUE(ready(pane));
    ASSERT_TRUE(run(pane, "echo first"));
    window->splitRight();
    PaneView* second = tab->focused();
    ASSERT_NE(second, pane.data());
    ASSERT_TRUE(ready(second));
    ASSERT_TRUE(run(second, "echo second"));
    allow(second);
    // The split moved the focus to the new pane; the second grant is to come from the first one.
    tab->focus(pane, true);
    allow(pane);
    // The older grant is recorded revoked before the newer one is approved.
    EXPECT_EQ(shareOutcomes(),
              (std::vector{Outcome::approved, Outcome::revoked, Outcome::approved}));
    EXPECT_FALSE(share().deliver(tokenOf(second)));

    // Closing the window has to stay last, since every round runs a command in the same pane.
    const std::vector<std::pair<const char*, std::function<void()>>> events = {
        {"private toggle", [&] { pane->togglePrivateSession(); }},
        {"clear all", [&] { pane->clearAll(); }},
        {"secure keyboard entry", [&] { secureEntry.set(true); }},
        {"window closes", [&] { window->close(); }},
    };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        // Undoes what the previous event left behind, as sharing is refused in a private pane or
        // under secure entry.
        if (pane->isPrivate()) pane->togglePrivateSession();
        if (secureEntry.isEnabled() ||
            AppDefaults::shared().boolean(SecureKeyboardEntry::defaultsKey) == true)
            secureEntry.set(false);
        // The event's name makes each line different, so run() can't be satisfied by the record of
        // an earlier round.
        ASSERT_TRUE(run(pane, std::string("echo before ") + name));
        allow(pane);
        ASSERT_TRUE(share().activeGrant());
        // Read before the event, because after the window closes there may be no pane left to ask.
        const std::string token = tokenOf(pane);
        const auto before = shareOutcomes().size();
        event();
        EXPECT_FALSE(share().activeGrant());
        const auto after = shareOutcomes();
        ASSERT_GE(after.size(), before + 1);
        EXPECT_EQ(after.back(), Outcome::revoked);
        EXPECT_FALSE(share().deliver(token));
    }
}

// Opens the proposal window (answering "Open Window"); its shell pane, at its first prompt.
PaneView* openProposalWindow(AgentSharingTest& test);

TEST_F(AgentSharingTest, AProposalWindowTakesOneDraftThatIsReviewedAndCopied) {
    ASSERT_TRUE(ready(pane));
    answer = QStringLiteral("Open Window");
    proposals().openWindow(opening, openPanes);
    ASSERT_EQ(questions, QStringList{QStringLiteral("Open Agent Proposal Window?")});
    ASSERT_TRUE(proposals().active());
    auto* proposalWindow =
        qobject_cast<TerminalWindow*>(proposals().active()->window.data());
    ASSERT_TRUE(proposalWindow);
    EXPECT_NE(proposalWindow, window);
    PaneView* proposalPane = proposalWindow->content()->focused();
    ASSERT_TRUE(ready(proposalPane));
    ASSERT_TRUE(spinUntil([&] { return proposalWindow->isKeyWindow(); }));
    const std::string token = Testing::sessionOf(proposalPane).terminalMCPProposalToken().value();
    EXPECT_TRUE(token.starts_with("ombry-proposal-"));
    // The prefix has 15 characters and the random part 64, so 79 in all.
    EXPECT_EQ(token.size(), 15u + 64u);

    // Asking again while it is open only says so.
    questions.clear();
    proposals().openWindow(opening, openPanes);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(proposals().active()->window, proposalWindow);

    // Refused drafts leave the slot open; the share token of the pane is no proposal token.
    for (const std::string& refused : {std::string(769, 'a'), std::string(), std::string("ls\x01")})
        EXPECT_FALSE(proposals().receive(token, refused));
    EXPECT_FALSE(proposals().receive(tokenOf(proposalPane), "ls"));
    std::string offByOne = token;
    offByOne.back() = offByOne.back() == 'a' ? 'b' : 'a';
    EXPECT_FALSE(proposals().receive(offByOne, "ls"));
    ASSERT_TRUE(proposals().active());

    // The spaces at both ends must come through the socket, the preview and the clipboard
    // unchanged.
    const std::string draft = "  git log --oneline -3  ";
    const std::string queued = client(proposalPane, "OMBRY_MCP_PROPOSAL_TOKEN", draft);
    const auto decoded =
        OmbryLibrary::TerminalMCPResponse::decode(std::string_view(queued).substr(0, queued.size() - 1));
    ASSERT_TRUE(decoded) << queued;
    EXPECT_EQ(decoded->queued, true);
    EXPECT_EQ(client(proposalPane, "OMBRY_MCP_PROPOSAL_TOKEN", "ls"),
              "{\"error\":\"The draft was not accepted.\"}\n");

    // Known text that differs from the draft, so the wait below can't succeed on something already
    // in the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    proposals().reviewDraft(openPanes);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(), QStringLiteral("Review Agent Command Draft"));
    auto* preview = sheet->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->toPlainText().toStdString(), draft);
    EXPECT_EQ(preview->accessibleName(), QStringLiteral("Exact command draft"));
    // The preview can be neither edited nor selected from, so the text copied is the one that was
    // received.
    EXPECT_EQ(preview->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(sheet->defaultButton()->text(), QStringLiteral("Cancel"));
    Testing::keepPicture(sheet->grab().toImage(), "agent-draft-review");
    QAbstractButton* copy = nullptr;
    for (auto* button : sheet->buttons())
        if (button->text() == QStringLiteral("Copy Draft")) copy = button;
    ASSERT_TRUE(copy);
    copy->click();
    ASSERT_TRUE(spinUntil([] {
        return QGuiApplication::clipboard()->text().toStdString() == "  git log --oneline -3  ";
    }));
    // Copying ends the grant at once, without waiting for a deadline.
    EXPECT_FALSE(proposals().active());
    ASSERT_FALSE(decisions().empty());
    EXPECT_EQ(decisions().back(), std::pair(Kind::draftReview, Outcome::copied));
    // Nothing was typed anywhere.
    EXPECT_TRUE(proposalPane->isAtEmptyLocalPrompt());
    EXPECT_TRUE(pane->isAtEmptyLocalPrompt());
    // One draft in the window's lifetime.
    EXPECT_FALSE(proposals().receive(token, "ls"));
}

// A shell without integration never holds the proposal token: its window closes before it is
// shown or kept, and the pane of the key window says why.
TEST_F(AgentSharingTest, AShellWithoutIntegrationOpensNoProposalWindow) {
    ASSERT_TRUE(ready(pane));
    // The message is expected on the key window's pane, so this window has to be key before the
    // attempt.
    ASSERT_TRUE(spinUntil([&] { return openPanes.keyWindow() == window; }));
    // Affects shells started from here on; the fixture's pane is already running bash.
    Testing::useShellPanes("sh", home.string(), &services->services, effects);
    Testing::RecordingWindowRegistry registry;
    opening.setRegistry(&registry);
    const auto windowsBefore = Ombry::Testing::allTerminalWindows();
    answer = QStringLiteral("Open Window");
    proposals().openWindow(opening, openPanes);
    // The registry is a local and the opening outlives it, so the pointer is cleared as soon as
    // the attempt is over.
    opening.setRegistry(nullptr);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Open Agent Proposal Window?")});
    EXPECT_FALSE(proposals().active());
    EXPECT_EQ(pane->toastText(),
              QStringLiteral("Agent proposals require a local shell with shell integration."));
    EXPECT_TRUE(registry.added.empty());
    // Lets the closed window disappear before the list is compared with the earlier one.
    spinFor(50ms);
    EXPECT_EQ(Ombry::Testing::allTerminalWindows(), windowsBefore);
}

TEST_F(AgentSharingTest, ProposalDeadlinesAndLifecycleCloseTheGrant) {
    ASSERT_TRUE(ready(pane));
    PaneView* proposalPane = openProposalWindow(*this);
    ASSERT_TRUE(proposalPane);
    std::string token = Testing::sessionOf(proposalPane).terminalMCPProposalToken().value();
    // A draft just before the window's 120 seconds is kept for 60 seconds of review.
    time.advance(119s);
    ASSERT_TRUE(proposals().receive(token, "make test"));
    time.advance(1s);
    EXPECT_TRUE(proposals().active());
    time.advance(59s);
    EXPECT_FALSE(proposals().active());
    proposals().reviewDraft(openPanes);
    EXPECT_FALSE(sheet);
    EXPECT_EQ(proposalPane->toastText(), QStringLiteral("No command draft is ready for review."));

    // A new window; nothing arrives within 120 seconds.
    proposalPane = openProposalWindow(*this);
    ASSERT_TRUE(proposalPane);
    token = Testing::sessionOf(proposalPane).terminalMCPProposalToken().value();
    time.advance(120s);
    EXPECT_FALSE(proposals().active());
    EXPECT_FALSE(proposals().receive(token, "ls"));

    // Return in the review cancels; the slot is spent.
    proposalPane = openProposalWindow(*this);
    ASSERT_TRUE(proposalPane);
    token = Testing::sessionOf(proposalPane).terminalMCPProposalToken().value();
    ASSERT_TRUE(proposals().receive(token, "ls"));
    proposals().reviewDraft(openPanes);
    ASSERT_TRUE(sheet);
    Testing::keepPicture(sheet->grab().toImage(), "agent-draft-review-cancel");
    // Return presses the default button, which is Cancel.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !sheet; }));
    EXPECT_EQ(decisions().back(), std::pair(Kind::draftReview, Outcome::canceled));
    EXPECT_FALSE(proposals().receive(token, "ls"));

    // Private mode, secure keyboard entry and closing the window each close the grant.
    const std::vector<std::pair<const char*, std::function<void(PaneView&, TabbedWindow&)>>>
        events = {
            {"private toggle", [](PaneView& in, TabbedWindow&) { in.togglePrivateSession(); }},
            {"secure keyboard entry", [this](PaneView&, TabbedWindow&) { secureEntry.set(true); }},
            {"window closes", [](PaneView&, TabbedWindow& in) { in.close(); }},
            {"pane moves to another window",
             [this](PaneView& in, TabbedWindow&) {
                 // The pane survives in the fixture's window, but the grant was for a pane in its
                 // own window and does not move with it.
                 LayoutCommands::movePaneToTab(&in, window->content(), nullptr,
                                               SplitDirection::right);
             }},
        };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        // Secure entry may still be on from the previous round and has to be off before a new
        // proposal window opens.
        secureEntry.set(false);
        proposalPane = openProposalWindow(*this);
        ASSERT_TRUE(proposalPane);
        token = Testing::sessionOf(proposalPane).terminalMCPProposalToken().value();
        event(*proposalPane, *proposals().active()->window);
        EXPECT_FALSE(proposals().active());
        EXPECT_FALSE(proposals().receive(token, "ls"));
    }
}

// A grant is its bridge's own, and so is its record: another bridge's broker does not hand it
// out nor does its revocation touch it; when the bridge goes its approval is revoked, so a read
// already handed out fails, and the expiry it scheduled reaches nothing.
TEST_F(AgentSharingTest, AGrantIsItsBridgesOwnAndGoesWithIt) {
    ASSERT_TRUE(ready(pane));
    ASSERT_TRUE(run(pane, "echo kept"));
    // Held by pointer so that it can be destroyed in the middle of the test; it shares the
    // fixture's manual clock.
    auto other = std::make_unique<Testing::PaneSessionServices>(bridgeUI());
    answer = QStringLiteral("Allow One Read");
    other->bridge.share().shareLastOutput(*pane, openPanes);
    ASSERT_TRUE(other->bridge.share().activeGrant());
    EXPECT_FALSE(share().activeGrant());
    EXPECT_FALSE(share().deliver(tokenOf(pane)));
    services->bridge.revokeAllGrants();
    ASSERT_TRUE(other->bridge.share().activeGrant());
    // Kept past the end of the bridge, the way a read already handed out would hold it.
    const auto approval = other->bridge.share().activeGrant()->approval;
    const auto otherRecords = other->bridge.activity().entries();
    ASSERT_EQ(otherRecords.size(), 1u);
    EXPECT_EQ(otherRecords.back().kind, Kind::shareApproval);
    EXPECT_EQ(otherRecords.back().outcome, Outcome::approved);
    other.reset();
    // The clock has not moved since the approval, so only the revocation can make this fail.
    EXPECT_FALSE(approval->take(time.now));
    // The timer scheduled by the destroyed bridge is still in the fixture's list and runs now; it
    // must do no harm and leave no record in the other bridge.
    time.advance(TerminalMCPController::readWindow);
    EXPECT_TRUE(shareOutcomes().empty());
}

// The editor socket's token, which every local shell holds while the server listens, is masked
// in what a pane hands on: in the share its bridge reviews and in an archive, which masks the
// token the pane's effects name.
TEST_F(AgentSharingTest, TheEditorTokenIsMaskedInTheShareAndTheArchive) {
    // Started before the split, so that the new shell receives the token in its environment; the
    // first pane was launched earlier, which is why it isn't used here.
    services->editor.start();
    ASSERT_TRUE(services->editor.isListening());
    const std::string editorToken = services->editor.token();
    // An empty token would be found in any text, which would make the searches below meaningless.
    ASSERT_FALSE(editorToken.empty());
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* shell = tab->focused();
    ASSERT_TRUE(ready(shell));
    const std::string line = "echo \"editor $OMBRY_TOKEN end\"";
    ASSERT_TRUE(run(shell, line));
    const auto raw = lastPublicCommandOutput(*shell);
    ASSERT_TRUE(raw);
    ASSERT_NE(raw->second.find(editorToken), std::string::npos);
    const std::string masked = "editor \u2039masked\u203A end";
    allow(shell);
    EXPECT_TRUE(shown.contains(QString::fromUtf8(masked))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QString::fromStdString(editorToken)));
    // The archive takes the token from the pane's effects, not from the editor service, so it is
    // supplied here by a copy.
    effects->editorBridgeToken = [editorToken] { return editorToken; };
    const std::string archived = SessionArchiveActions::maskedOutput(raw->second, *shell);
    EXPECT_NE(archived.find(masked), std::string::npos) << archived;
    EXPECT_EQ(archived.find(editorToken), std::string::npos);
    services->editor.stop();
}

// Every step that fails returns null instead of asserting, so callers must check the result.
// Waiting for the window to become key comes before waiting for the prompt, and the pane is
// returned only once it can be typed into.
PaneView* openProposalWindow(AgentSharingTest& test) {
    test.answer = QStringLiteral("Open Window");
    test.proposals().openWindow(test.opening, test.openPanes);
    const auto& grant = test.proposals().active();
    if (!grant || !grant->source) return nullptr;
    // The grant names its source by a more general type; anything but a terminal pane counts as a
    // failure.
    auto* proposalPane = dynamic_cast<PaneView*>(grant->source.get());
    TabbedWindow* proposalWindow = grant->window;
    if (!proposalPane || !proposalWindow) return nullptr;
    if (!spinUntil([&] { return proposalWindow->isKeyWindow(); })) return nullptr;
    return AgentSharingTest::readyPane(proposalPane) ? proposalPane : nullptr;
}

}  // namespace
}  // namespace Ombry
