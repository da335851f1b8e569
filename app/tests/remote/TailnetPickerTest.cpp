// The tailnet picker offscreen with a fake tailscale program: loading, failure sentences,
// filtering by name, DNS name, system and address prefix, arrows held at both ends, Return and a
// double click connecting with the stored user name, invalid names beeping, control characters
// shown as plain text, and the card over a terminal window closing on Escape with the pane
// focused again. A picture of the card is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/TailnetPanel.h"
#include "app/remote/TailnetView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/WindowRemoteConnector.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Peer = TailnetModel::Peer;

namespace {

// Each machine covers a case: node10 and node2 tell numeric from alphabetical order, "bare" has no
// DNS name, "sleepy" is offline, and "evil" has control characters and no address. The raw string
// leaves the escapes for the JSON parser to decode.
const char* const answer = R"({
  "BackendState": "Running",
  "CurrentTailnet": {"Name": "example.com"},
  "Peer": {
    "k1": {"HostName": "node10", "DNSName": "node10.tail1234.ts.net.", "Online": true, "OS": "linux",
           "TailscaleIPs": ["100.64.0.10"], "sshHostKeys": ["ssh-ed25519 AAA"]},
    "k2": {"HostName": "node2", "DNSName": "node2.tail1234.ts.net.", "Online": true, "OS": "macOS",
           "TailscaleIPs": ["100.64.1.2"]},
    "k3": {"HostName": "bare", "Online": true, "OS": "windows", "TailscaleIPs": ["100.99.0.3"]},
    "k4": {"HostName": "sleepy", "DNSName": "sleepy.tail1234.ts.net.", "Online": false, "OS": "linux",
           "TailscaleIPs": ["100.64.0.4"]},
    "k5": {"HostName": "evil", "DNSName": "evil\u001b[31m.tail1234.ts.net.", "Online": false, "OS": "li\nnux"}
  }
})";

// A shell script takes the place of tailscale, so a test changes the outcome by rewriting the
// script. Connections and beeps are recorded, not carried out.
struct TailnetPickerTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        program = (folder.path / "tailscale").string();
        // The script prints a file beside it, which spares the JSON any shell quoting. The file
        // may be written afterwards because it is read when the script runs.
        writeProgram("cat '" + (folder.path / "answer.json").string() + "'\n");
        std::ofstream(folder.path / "answer.json") << answer;
        panel.programs = {program};
        // The defaults are shared by the whole process, so the stored user name is removed before
        // and after each test to keep one test from filling in another's field.
        AppDefaults::shared().remove(TailnetModel::userKey);
        // Replaces the connector given to the constructor, so that choosing a machine records its
        // target and placement and opens nothing.
        panel.connector = [this](const OmbryLibrary::SSHTarget& target,
                                 RemoteConnector::Placement placement) {
            targets.push_back(target);
            placements.push_back(placement);
        };
        panel.beep = [this] { ++beeps; };
    }
    void TearDown() override {
        // The card goes first, since it may sit inside one of the windows closed below.
        panel.close(false);
        AppDefaults::shared().remove(TailnetModel::userKey);
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
    }
    void writeProgram(const std::string& body) {
        // The temporary stream truncates the old script and closes at the end of this statement,
        // so the file is complete before it is made executable and run.
        std::ofstream(program) << "#!/bin/sh\n" << body;
        ::chmod(program.c_str(), 0700);
    }
    // Waits for the end of loading, which a failure also brings about; callers check which state
    // was reached. It needs a refresh first, because a new model already counts as loading.
    bool loaded(TailnetModel& model) {
        return spinUntil(
            [&] { return !std::holds_alternative<TailnetModel::Loading>(model.state()); });
    }
    std::vector<std::string> shortNames(const TailnetModel& model) {
        std::vector<std::string> names;
        for (const auto& peer : model.filteredPeers()) names.push_back(peer.shortName());
        return names;
    }
    TerminalWindow* terminalWindow() {
        // Panes get stub sessions, so a terminal window opens without starting a shell.
        Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Ombry::Testing::StubPaneSession>();
        });
        auto* window = TerminalWindow::make(TabContentView::open(
            Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
        window->makeKeyAndOrderFront();
        return window;
    }

    OmbryLibrary::Testing::TemporaryFolder folder{"tailnet-picker"};
    std::string program;
    std::vector<OmbryLibrary::SSHTarget> targets;
    std::vector<RemoteConnector::Placement> placements;
    int beeps = 0;
    // Before the panel, which follows the application's focus.
    QApplication& application = Ombry::Testing::qtApp();
    // Declared before the panel, whose initialiser takes its connector and panes from here.
    Ombry::Testing::WindowRemoteConnector remote;
    TailnetPanel panel{remote.connector, remote.panes};
};

TEST_F(TailnetPickerTest, LoadsSelectsTheFirstOnlineMachineAndFilters) {
    TailnetModel model({program});
    EXPECT_TRUE(std::holds_alternative<TailnetModel::Loading>(model.state()));
    EXPECT_TRUE(model.filteredPeers().empty());
    model.refresh();
    ASSERT_TRUE(loaded(model));
    ASSERT_TRUE(std::holds_alternative<TailnetModel::Loaded>(model.state()));
    // A machine without a DNS name is identified by its host name. The others go by the DNS name
    // without its final dot, as in node10.tail1234.ts.net.
    EXPECT_EQ(model.selection(), "bare");
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"bare", "node2", "node10", "evil\x1b[31m", "sleepy"}},
        {"   ", {"bare", "node2", "node10", "evil\x1b[31m", "sleepy"}},
        {"NODE", {"node2", "node10"}},
        {"tail1234", {"node2", "node10", "evil\x1b[31m", "sleepy"}},
        {"MACOS", {"node2"}},
        {" windows ", {"bare"}},
        {"100.64", {"node2", "node10", "sleepy"}},
        {"100.99", {"bare"}},
        {"0.10", {}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        model.setQuery(c.query);
        EXPECT_EQ(shortNames(model), c.expected) << c.query;
    }
}

TEST_F(TailnetPickerTest, ArrowsStayWithinTheShownMachines) {
    TailnetModel model({program});
    TailnetModel::Status status;
    Peer offline;
    offline.hostName = "off";
    Peer first;
    first.hostName = "a";
    first.online = true;
    Peer second;
    second.hostName = "b";
    second.online = true;
    // The list is kept in the order given here, with the offline machine first, so the steps below
    // run through off, a, b.
    status.peers = {offline, first, second};
    model.setState(TailnetModel::Loaded{status});
    // Nothing is selected yet, so a step down lands on the first machine.
    model.moveSelection(1);
    EXPECT_EQ(model.selection(), "off");
    model.moveSelection(-1);
    EXPECT_EQ(model.selection(), "off");
    // Three steps from "off" pass a and b, and the third stays on b because there is nothing below
    // it.
    model.moveSelection(1);
    model.moveSelection(1);
    model.moveSelection(1);
    EXPECT_EQ(model.selection(), "b");
    // Without a selection, a step up starts from the bottom, which again gives b.
    model.setSelection(std::nullopt);
    model.moveSelection(-1);
    EXPECT_EQ(model.selection(), "b");
    // The filter hides the selected b, so the step moves to a, the one machine still shown.
    model.setQuery("a");
    model.moveSelection(-1);
    EXPECT_EQ(model.selection(), "a");
    EXPECT_EQ(model.selectionToConnect()->hostName, "a");
    // No machine matches, so the step leaves the selection at a. There is still nothing to connect
    // to, because a selected machine must also be shown.
    model.setQuery("q");
    model.moveSelection(1);
    EXPECT_EQ(model.selection(), "a");
    EXPECT_FALSE(model.selectionToConnect());
}

TEST_F(TailnetPickerTest, FailuresShowTheirSentence) {
    struct Case {
        std::string body;
        const char* sentence;
    };
    // The cases are readable JSON reporting another state, output that is not JSON, and a program
    // that exits with an error; each has its own sentence.
    const Case cases[] = {
        {"echo '{\"BackendState\": \"Stopped\"}'\n", "Tailscale is not connected (Stopped)."},
        {"echo 'not json'\n", "Could not read Tailscale status: unexpected JSON"},
        {"exit 1\n", "Could not read Tailscale status: exit status 1"},
    };
    for (const auto& c : cases) {
        writeProgram(c.body);
        TailnetModel model({program});
        TailnetView view(model);
        model.refresh();
        // refresh returns before the program's answer is handled, so the loading page is certain
        // here; the result arrives while loaded runs the event loop.
        EXPECT_EQ(view.page(), "loading");
        ASSERT_TRUE(loaded(model));
        EXPECT_EQ(view.page(), "failed") << c.sentence;
        EXPECT_EQ(view.failureTitle()->text(), "Tailnet unavailable");
        EXPECT_EQ(view.failureText()->text().toStdString(), c.sentence);
        EXPECT_TRUE(view.tailnetName()->text().isEmpty());
    }
    // Refresh tries again: through loading to the machines once tailscale answers.
    {
        // The script still holds the last case, exit 1, so this model fails first as well.
        TailnetModel model({program});
        TailnetView view(model);
        model.refresh();
        ASSERT_TRUE(loaded(model));
        EXPECT_EQ(view.page(), "failed");
        writeProgram("cat '" + (folder.path / "answer.json").string() + "'\n");
        view.refreshButton()->click();
        EXPECT_EQ(view.page(), "loading");
        ASSERT_TRUE(loaded(model));
        EXPECT_EQ(view.page(), "list");
        // All five machines are listed, the offline ones included.
        EXPECT_EQ(view.list()->count(), 5);
        EXPECT_EQ(model.selection(), "bare");
    }
    // No file exists at this path, which is reported differently from a program that runs and
    // fails.
    TailnetModel model({(folder.path / "missing").string()});
    model.refresh();
    ASSERT_TRUE(loaded(model));
    EXPECT_EQ(std::get<TailnetModel::Failed>(model.state()).text, "Tailscale is not installed.");
}

TEST_F(TailnetPickerTest, TheCardOverAWindowConnectsWithTheStoredUserAndClosesOnEscape) {
    // Stored before the card opens, since the user field is filled from the defaults at that
    // point.
    AppDefaults::shared().set(TailnetModel::userKey, std::string("stored"));
    auto* window = terminalWindow();
    panel.show(window);
    auto* view = panel.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), window->contentWidget()->window());
    EXPECT_EQ(view->userField()->text(), "stored");
    ASSERT_TRUE(spinUntil([&] { return view->page() == "list"; }));
    EXPECT_EQ(view->tailnetName()->text(), "example.com");
    EXPECT_EQ(view->hint()->text(), QString::fromUtf8("\u21A9 connect  \u00B7  esc close"));
    ASSERT_TRUE(spinUntil([&] { return view->search()->hasFocus(); }));
    QTest::keyClicks(view->search(), "node");
    EXPECT_EQ(view->list()->count(), 2);
    // "node" leaves two machines, so the third Down has nowhere to go and the selection ends on
    // node10.
    QTest::keyClick(view->search(), Qt::Key_Down);
    QTest::keyClick(view->search(), Qt::Key_Down);
    QTest::keyClick(view->search(), Qt::Key_Down);
    EXPECT_EQ(panel.model()->selection(), "node10.tail1234.ts.net");
    // Clearing the search brings all machines back and keeps node10 selected, which is what Return
    // connects to below.
    view->search()->clear();
    Ombry::Testing::keepPicture(view->grab().toImage(), "tailnet-picker");
    // The escape character and the newline each become a replacement character, while the harmless
    // "[31m" stays as text.
    EXPECT_EQ(TailnetView::plainText("evil\x1b[31m\n"), QString::fromUtf8("evil\uFFFD[31m\uFFFD"));

    // The outer spaces must be gone both from the target and from the stored name.
    view->userField()->setText("  ops  ");
    QTest::keyClick(view->search(), Qt::Key_Return);
    ASSERT_EQ(targets.size(), 1U);
    EXPECT_EQ(targets[0].host, "node10.tail1234.ts.net");
    EXPECT_EQ(targets[0].user, "ops");
    EXPECT_EQ(placements[0].kind, RemoteConnector::Placement::Kind::newTab);
    EXPECT_EQ(placements[0].window, window);
    EXPECT_EQ(panel.view(), nullptr);
    EXPECT_EQ(AppDefaults::shared().string(TailnetModel::userKey), "ops");

    panel.show(window);
    // Connecting closed the first card, so its pointer is stale and the new view has to be
    // fetched.
    view = panel.view();
    EXPECT_EQ(view->userField()->text(), "ops");
    ASSERT_TRUE(spinUntil([&] { return view->page() == "list"; }));
    // A space inside the name makes it invalid: the panel beeps, adds no target and stays open.
    // The text is stored all the same.
    view->userField()->setText("bad name");
    view->connectSelection();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(targets.size(), 1U);
    EXPECT_EQ(AppDefaults::shared().string(TailnetModel::userKey), "bad name");
    view->userField()->clear();
    // Item 4 is the last of the five, "sleepy". Its rectangle is in viewport coordinates, so the
    // clicks go to the viewport and not to the list.
    const QRect second = view->list()->visualItemRect(view->list()->item(4));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(targets.size() == 1U) << "a single click only selects";
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(targets.size(), 2U);
    EXPECT_EQ(targets[1].host, "sleepy.tail1234.ts.net");
    // An empty field gives a target without a user, not one with an empty name, while the defaults
    // keep an empty string.
    EXPECT_FALSE(targets[1].user);
    EXPECT_EQ(AppDefaults::shared().string(TailnetModel::userKey), "");

    panel.show(window);
    view = panel.view();
    ASSERT_TRUE(spinUntil([&] { return view->search()->hasFocus(); }));
    QTest::keyClick(view->search(), Qt::Key_Escape);
    EXPECT_EQ(panel.view(), nullptr);
    PaneView* pane = window->content()->focused();
    // The focus may land on the pane or on a widget inside it; both mean that typing reaches the
    // terminal again.
    ASSERT_TRUE(spinUntil([&] {
        auto* focus = QApplication::focusWidget();
        return focus && (focus == pane || pane->isAncestorOf(focus));
    }));
}

TEST_F(TailnetPickerTest, OpeningAgainLeavesOnePickerAndLosingFocusClosesIt) {
    auto* first = terminalWindow();
    auto* second = terminalWindow();
    panel.show(first);
    // Tracks the first card without owning it: once the second card replaces it, the pointer
    // turning null shows that the old one was deleted.
    QPointer<TailnetView> old = panel.view();
    panel.show(second);
    EXPECT_EQ(panel.view()->parentWidget(), second->contentWidget()->window());
    spinUntil([&] { return old.isNull(); });
    EXPECT_TRUE(old.isNull());
    // The card must hold the focus before it can lose it, so this wait comes before the focus
    // moves to the pane.
    ASSERT_TRUE(spinUntil([&] { return panel.view()->search()->hasFocus(); }));
    second->content()->focused()->focusSurface();
    ASSERT_TRUE(spinUntil([&] { return panel.view() == nullptr; }));
}

}  // namespace
