// The per-pane agent usage panel in a key window around a real bash pane, asking a scripted
// stand-in of the companion on a private socket: the three alerts, the checks before showing,
// one lookup at a time, and the usage alert kept as a picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLocale>
#include <QMessageBox>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/tests/support/KettrinStandIn.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/agent/KettrinPaneUsagePanel.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OpenPanes.h"
#include "app/session/TerminalMCPSecureState.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {
namespace {

using Testing::spinUntil;
using Panel = KettrinPaneUsagePanel;
using Transport = OmbryLibrary::KettrinPaneUsageTransport;
using Json = nlohmann::json;

// Drives the usage panel from request to alert inside a live window, with the shell of the
// fixture's pane as the process that is looked up. Some tests let a scripted socket peer answer,
// so the whole transport runs; others replace the fetch with one that blocks until released, so
// that the pane, focus or key window can change while a lookup is under way. Each lookup is
// awaited by spinning until the panel stops reading, and the result is judged by the sheet
// attached to the window. The session id below is shared by the usage and match parts of the
// scripted reply.
const std::string session = "0b5d6f2e-7c1a-4e8e-9f3a-2d9c1b7a4e10";

std::string helloLine() {
    return OmbryLibrary::Testing::kettrinHelloReply().dump() + "\n";
}

// An agent verified in the pane's shell (the shell itself, as the companion may report it).
std::string matchLine(const Transport::ProcessIdentity& pane, bool codex, std::uint64_t total,
                      bool matched = true) {
    // The total is also given as the input count, with the other counts zero, so the parts add up:
    // 77 gives input 77 and total 77.
    Json tokens = {
        {"input", total}, {"output", 0}, {"cacheCreate", 0}, {"cacheRead", 0}, {"total", total}};
    Json usage = {
        {"sessionId", session}, {"runtime", codex ? "codex" : "claude-code"}, {"tokens", tokens}};
    // Codex usage carries no cost, which is why its alert has just the token line. The amount in
    // euros and the dollar figure differ (1.5 and 1.6), so a test can tell which one is shown.
    if (!codex)
        usage["cost"] = {{"amount", 1.5},
                         {"currency", "EUR"},
                         {"usd", 1.6},
                         {"basis", "api-equivalent"},
                         {"estimate", true}};
    Json result = {{"matchedBy", "pid"}, {"confidence", "exact"}, {"candidates", Json::array()}};
    // Without a match the result still arrives with ok set but has no "match" key. That is a
    // successful answer about nothing found, not a failure, and the two lead to different alerts.
    if (matched)
        result["match"] = {{"runtime", codex ? "codex" : "claude-code"},
                           {"pid", pane.pid},
                           {"parentPid", 1},
                           {"startedAt", pane.startSeconds},
                           {"sessionId", session},
                           {"binding", codex ? "writer-lock" : "session-file"},
                           {"usage", usage}};
    return Json({{"v", 1}, {"id", 2}, {"ok", true}, {"result", result}}).dump() + "\n";
}

// Adds to the engine window what a lookup depends on: a shell with a known process identity, a
// window that is key, and the panel's collaborators.
struct KettrinPaneUsagePanelTest : Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // The alerts group digits by locale. Fixing it makes 1234567 read "1,234,567" whatever the
        // machine's settings are.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The shell's process may not be there yet when the window opens. Tests dereference
        // shellIdentity() without a check and rely on this wait.
        ASSERT_TRUE(spinUntil([&] { return shellIdentity().has_value(); }));
        ASSERT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
    }

    // Empty while the session has no process id, or when the lookup finds no identity for it.
    std::optional<Transport::ProcessIdentity> shellIdentity() {
        const auto pid = Testing::sessionOf(pane).processID();
        return pid ? Transport::ProcessIdentity::lookup(*pid) : std::nullopt;
    }

    // A panel asking the stand-in's socket, trusting this test program's digest.
    Panel::Fetch standInFetch() {
        // The configuration is captured by value because the returned fetch runs after this
        // function has ended.
        Transport::Configuration configuration{folder,
                                               OmbryLibrary::Testing::KettrinStandIn::ownDigest(),
                                               Transport::exchangeDeadline};
        return [configuration](const Panel::Identity& identity) {
            return Transport::fetchUsage(identity, configuration);
        };
    }

    // Null both when no sheet is attached and when the attached one is not a message box.
    QMessageBox* sheet() { return qobject_cast<QMessageBox*>(window->attachedSheet()); }

    // Runs one lookup to its end; the sheet it left, if any.
    QMessageBox* lookUp(Panel& panel) {
        // The checks around show() pin the order: the panel is reading as soon as show() returns,
        // and it refuses a further lookup until the outcome has been handled. The result is null
        // if that outcome left no message box.
        EXPECT_TRUE(panel.canShow());
        panel.show();
        EXPECT_TRUE(panel.reading());
        EXPECT_FALSE(panel.canShow());
        EXPECT_TRUE(spinUntil([&] { return !panel.reading(); }));
        return sheet();
    }

    // Ends the alert and restores the state a lookup starts from. It can also be called with no
    // sheet open, in which case it just makes the window key again.
    void closeSheet() {
        if (auto* box = sheet()) box->done(0);
        spinUntil([&] { return !window->attachedSheet(); });
        // The alert took the activation; the window is the key window again before the next
        // lookup.
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
    }

    // Panels hold on to these rather than to copies, so they are fixture members that outlive the
    // panels declared inside the test bodies.
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    TerminalMCPSecureState secureState;
    OmbryLibrary::Testing::TemporaryFolder root{"ombry-kettrin-panel"};
    // Declared after root because its initializer reads root.path.
    std::filesystem::path folder = root.path / "LocalAPI";
};

TEST_F(KettrinPaneUsagePanelTest, ClaudeCodeUsageShowsTokensAndEuroCost) {
    const auto identity = *shellIdentity();
    OmbryLibrary::Testing::KettrinStandIn standIn(
        folder, {{{helloLine()}}, {{matchLine(identity, false, 1'234'567)}}});
    Panel panel(standInFetch(), openPanes, secureState);
    auto* box = lookUp(panel);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Claude Code");
    // The cost comes from the euro amount, 1.5, shown with two decimals; the dollar figure 1.6
    // does not appear.
    EXPECT_EQ(box->informativeText(), "1,234,567 tokens\nEstimated API-equivalent cost €1.50");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), "Close");
    // The box is shown and given time to become visible before it is grabbed for the picture.
    box->show();
    spinUntil([&] { return box->isVisible(); });
    Testing::keepPicture(box->grab().toImage(), "kettrin-pane-usage-alert");
    closeSheet();
    EXPECT_TRUE(panel.canShow());
}

// Checks the mapping from outcome to wording directly, without a lookup or a sheet. It covers the
// three kinds of outcome: failed, answered without usage, and answered with usage, the last both
// with and without a cost.
TEST_F(KettrinPaneUsagePanelTest, AlertTable) {
    Panel::Usage claude{OmbryLibrary::KettrinPaneUsageWire::Runtime::claudeCode, {}, 1.5};
    claude.tokens.total = 950;
    // With no cost the text ends after the tokens, so 12000 gives "12,000 tokens" and no second
    // line.
    Panel::Usage codex{OmbryLibrary::KettrinPaneUsageWire::Runtime::codex, {}, std::nullopt};
    codex.tokens.total = 12'000;
    const struct {
        Panel::Outcome outcome;
        Panel::Alert alert;
    } cases[] = {
        // A build that trusts no metering program (the default) can never read usage.
        {Panel::Failed{},
         {"Agent Usage Unavailable",
          OmbryLibrary::KettrinPaneUsageTransport::defaultConfiguration().trustedDigest
              ? "The agent usage program did not answer. Check that it is running with its "
                "local agent API enabled."
              : "Per-pane agent usage is not available on Linux."}},
        {std::optional<Panel::Usage>(),
         {"No Matched Agent Usage", "Kettrin has no usage for an agent verified in this pane."}},
        {claude, {"Claude Code", "950 tokens\nEstimated API-equivalent cost €1.50"}},
        {codex, {"Codex", "12,000 tokens"}},
    };
    for (const auto& each : cases) {
        const auto alert = Panel::alert(each.outcome);
        EXPECT_EQ(alert.message, each.alert.message);
        EXPECT_EQ(alert.informative, each.alert.informative);
    }
}

// Goes through the remaining outcomes in sequence on one folder. Each sheet is closed before the
// next lookup, since an open one would keep the panel from showing.
TEST_F(KettrinPaneUsagePanelTest, CodexNoMatchAndAnAbsentCompanion) {
    const auto identity = *shellIdentity();
    {
        OmbryLibrary::Testing::KettrinStandIn standIn(
            folder, {{{helloLine()}}, {{matchLine(identity, true, 77)}}});
        Panel panel(standInFetch(), openPanes, secureState);
        auto* box = lookUp(panel);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Codex");
        EXPECT_EQ(box->informativeText(), "77 tokens");
        closeSheet();
    }
    std::filesystem::remove_all(folder);
    {
        // The last argument leaves the match out, so the total of 5 never reaches the alert.
        OmbryLibrary::Testing::KettrinStandIn standIn(
            folder, {{{helloLine()}}, {{matchLine(identity, false, 5, false)}}});
        Panel panel(standInFetch(), openPanes, secureState);
        auto* box = lookUp(panel);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "No Matched Agent Usage");
        closeSheet();
    }
    std::filesystem::remove_all(folder);
    // The folder was removed just above and nothing listens there now, so the fetch fails and the
    // alert is the unavailable one, not the one for no match.
    Panel panel(standInFetch(), openPanes, secureState);  // no socket at all
    auto* box = lookUp(panel);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Agent Usage Unavailable");
    closeSheet();

    // The default configuration trusts no companion.
    Panel defaults([](const Panel::Identity& identity) { return Transport::fetchUsage(identity); },
                   openPanes, secureState);
    box = lookUp(defaults);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Agent Usage Unavailable");
    closeSheet();
}

// A fetch that waits until the test lets it answer, counting its calls.
struct HeldFetch {
    // Guards open, which the test changes while the fetch waits on it. The fetch has to run off
    // the test's thread: if show() called it directly, it would block before release() could be
    // reached.
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    // Atomic because it is raised outside the mutex and read by the test.
    std::atomic<int> calls{0};

    Panel::Fetch fetch() {
        // The answer is empty usage, an outcome that normally brings up the "No Matched Agent
        // Usage" sheet. A test that then finds no sheet has therefore seen the outcome dropped.
        return [this](const Panel::Identity&) -> std::optional<Panel::Usage> {
            ++calls;
            std::unique_lock lock(mutex);
            // The predicate covers a release that comes before the fetch starts waiting. Since
            // open is not reset, later calls pass straight through.
            released.wait(lock, [this] { return open; });
            return std::nullopt;
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

// The second show() falls while the first lookup is held, so it must neither start another fetch
// nor queue one. The call count of 1 is read after reading has ended.
TEST_F(KettrinPaneUsagePanelTest, OneLookupAtATime) {
    HeldFetch held;
    Panel panel(held.fetch(), openPanes, secureState);
    panel.show();
    panel.show();
    EXPECT_TRUE(panel.reading());
    // The menu command is disabled for the same period in which show() is ignored.
    EXPECT_FALSE(panel.validate("show:").enabled);
    held.release();
    ASSERT_TRUE(spinUntil([&] { return !panel.reading(); }));
    EXPECT_EQ(held.calls, 1);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->text(), "No Matched Agent Usage");
    closeSheet();
}

// Holding the fetch guarantees that the switch to private lands between the start of the lookup
// and its answer. The answer is still received and ends the reading, but it opens no sheet.
TEST_F(KettrinPaneUsagePanelTest, PrivateModeDuringTheLookupDropsTheOutcome) {
    HeldFetch held;
    Panel panel(held.fetch(), openPanes, secureState);
    panel.show();
    ASSERT_TRUE(panel.reading());
    Testing::sessionOf(pane).setPrivate(true);
    held.release();
    ASSERT_TRUE(spinUntil([&] { return !panel.reading(); }));
    EXPECT_FALSE(window->attachedSheet());
    EXPECT_FALSE(panel.canShow());  // a private pane is not eligible
    // Leaving private mode is enough to make the pane eligible again; the dropped lookup leaves
    // nothing behind that blocks the next one.
    Testing::sessionOf(pane).setPrivate(false);
    EXPECT_TRUE(panel.canShow());
}

// Splitting moves the focus to the new pane while the one looked up stays open. Its usage is
// dropped, as it would otherwise appear over a pane it does not describe.
TEST_F(KettrinPaneUsagePanelTest, FocusChangeDuringTheLookupDropsTheOutcome) {
    HeldFetch held;
    Panel panel(held.fetch(), openPanes, secureState);
    panel.show();
    ASSERT_TRUE(panel.reading());
    tab->splitFocusedPane(LayoutAxis::horizontal);
    ASSERT_NE(tab->focused(), pane);
    held.release();
    ASSERT_TRUE(spinUntil([&] { return !panel.reading(); }));
    EXPECT_FALSE(window->attachedSheet());
}

// The terminal windows' panes, except that the test says which window is key.
struct ChosenKeyWindow final : OpenPanes {
    std::vector<PaneControls*> all() const override { return real.all(); }
    // Has to agree with keyWindow(): the focused pane is taken from the chosen window, and there
    // is none when no window is chosen.
    PaneControls* focused() const override { return key ? real.focusedIn(*key) : nullptr; }
    TabbedWindow* keyWindow() const override { return key; }
    TabbedWindow* windowOf(PaneControls& pane) const override { return real.windowOf(pane); }
    void reveal(PaneControls& pane) override { real.reveal(pane); }
    void refreshPaneChrome() override { real.refreshPaneChrome(); }
    PaneControls* focusedIn(TabbedWindow& window) const override { return real.focusedIn(window); }
    void refreshTabBadge(PaneControls& pane) override { real.refreshTabBadge(pane); }
    TabbedWindow* frontWindow() const override { return real.frontWindow(); }
    TabControls* tabIn(TabbedWindow& window) const override { return real.tabIn(window); }

    TerminalWindowPanes real{Ombry::Testing::testWorkspace()};
    TabbedWindow* key = nullptr;
};

// The panel asks the open panes for the key window: none key shows nothing, and a lookup whose
// window stopped being key drops its outcome.
TEST_F(KettrinPaneUsagePanelTest, TheKeyWindowOfTheOpenPanesDecides) {
    // The real window is key throughout, but this object starts with none. The first checks
    // therefore show that the panel asks the object it was given.
    ChosenKeyWindow panes;
    HeldFetch held;
    Panel panel(held.fetch(), panes, secureState);
    EXPECT_FALSE(panel.canShow());
    panel.show();
    EXPECT_FALSE(panel.reading());
    panes.key = window;
    EXPECT_TRUE(panel.canShow());
    panel.show();
    ASSERT_TRUE(panel.reading());
    // Changed after the panel was built and while the fetch is held, so the panel must ask for the
    // key window again when the answer arrives.
    panes.key = nullptr;
    held.release();
    ASSERT_TRUE(spinUntil([&] { return !panel.reading(); }));
    EXPECT_FALSE(window->attachedSheet());
    // One call in total: the show() made without a key window did not reach the fetch.
    EXPECT_EQ(held.calls, 1);
}

// Covers the conditions checked before a lookup starts, so the fetch here can answer at once. An
// attached sheet blocks canShow(), while private mode and secure keyboard entry make the pane
// itself ineligible.
TEST_F(KettrinPaneUsagePanelTest, IneligiblePanesAndOpenSheets) {
    Panel panel([](const Panel::Identity&) { return std::optional<Panel::Usage>(); }, openPanes,
                secureState);
    EXPECT_TRUE(panel.canShow());
    window->showSheetMessage("another sheet");
    EXPECT_FALSE(panel.canShow());
    panel.show();
    EXPECT_FALSE(panel.reading());
    closeSheet();
    Testing::sessionOf(pane).setPrivate(true);
    EXPECT_FALSE(Panel::isEligible(pane));
    Testing::sessionOf(pane).setPrivate(false);
    EXPECT_TRUE(Panel::isEligible(pane));
    // Eligibility follows this stored setting; the fixture's secureState is left untouched.
    AppDefaults::shared().set("secureKeyboardEntry", true);
    EXPECT_FALSE(Panel::isEligible(pane));
    EXPECT_FALSE(panel.validate("show:").enabled);
    // The defaults are shared beyond this test, so the setting is put back. The checks above are
    // EXPECTs, which let the test run on to this line even when one fails.
    AppDefaults::shared().set("secureKeyboardEntry", false);
    EXPECT_TRUE(panel.validate("show:").enabled);
}

}  // namespace
}  // namespace Ombry
