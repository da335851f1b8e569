// Saved layouts on real bash panes through the engine: opening with start commands, staging
// failures, replacement and the capture of a running command.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/profile/AppDefaults.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"

using OmbryLibrary::LayoutShape;

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
using OmbryLibrary::LayoutAxis;

namespace {

constexpr auto shellWait = std::chrono::seconds(30);

PaneSpec paneSpec(std::optional<std::string> command = std::nullopt, bool run = false) {
    PaneSpec spec;
    spec.id = "pane";
    spec.command = std::move(command);
    spec.runCommand = run;
    return spec;
}

LayoutShape<PaneSpec> threePanes(PaneSpec a, PaneSpec b, PaneSpec c) {
    using Shape = LayoutShape<PaneSpec>;
    return Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(std::move(a)),
                        Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(std::move(b)),
                                     Shape::leaf(std::move(c))));
}

struct SavedLayoutsTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "never");
        prompts.beep = [this] { ++beeps; };
        prompts.question = [this](QWidget*, const QString& message, const QString& informative,
                                  const QString&) {
            questions.push_back(message + QStringLiteral(" | ") + informative);
            return answer;
        };
        useShell();
    }
    void TearDown() override {
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
        for (auto* tab : tabs) delete tab;
    }
    // Every pane runs bash through the engine with shell integration; failAt: the pane count
    // at which making a pane throws instead.
    void useShell(std::optional<int> failAt = std::nullopt) {
        Ombry::Testing::useLaunchedPanes(
            [this] { return Ombry::Testing::integratedBashContext(home.path().toStdString()); },
            Ombry::Testing::plainViews(),
            [this, failAt](TermMux::PaneLaunch launch, const PaneLaunchRequest& request)
                -> std::shared_ptr<TermMux::PaneSession> {
                if (failAt && ++made == *failAt)
                    throw TabContentView::Failure(TabContentView::FailureCase::rendererUnavailable);
                auto session = OmbrySession::make(std::move(launch), request);
                sessions.push_back(session);
                return session;
            });
    }
    TabContentView* newTab() {
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {800, 600});
        tabs.push_back(tab);
        tab->show();
        return tab;
    }
    static bool readyPrompt(PaneView* pane) {
        return spinUntil([&] { return pane->model().atPrompt; }, shellWait);
    }

    QTemporaryDir home;
    int made = 0;
    int beeps = 0;
    bool answer = true;
    QStringList questions;
    // Counts the beeps and records the questions, answered with `answer`.
    LayoutPrompts prompts;
    std::vector<std::weak_ptr<OmbrySession>> sessions;
    std::vector<TabContentView*> tabs;
};

TEST_F(SavedLayoutsTest, ThreePaneLayoutRunsOneLineAndHoldsTwoLines) {
    const LayoutSpec layout("work", std::nullopt, LayoutSpec::OpenTarget::newWindow,
                            threePanes(paneSpec("echo ready-$((40+2))", true),
                                       paneSpec("echo one\necho two", true), paneSpec()));
    const auto before = Ombry::Testing::allTerminalWindows().size();
    Ombry::Testing::RecordingWindowRegistry kept;
    SavedLayouts::open(layout, nullptr, std::nullopt, &kept, prompts);
    const auto windows = Ombry::Testing::allTerminalWindows();
    ASSERT_EQ(windows.size(), before + 1);
    EXPECT_EQ(kept.added, std::vector<TerminalWindow*>{windows.front()});
    TabContentView* tab = windows.front()->content();
    const auto panes = tab->panes();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(tab->focused(), panes[0]);
    EXPECT_TRUE(spinUntil([&] { return viewportShows(panes[0], "ready-42"); }, shellWait))
        << viewportOf(panes[0]);
    ASSERT_TRUE(spinUntil(
        [&] { return panes[1]->toastText() == QString::fromUtf8(SavedLayouts::notRunToast); },
        shellWait));
    // The toast comes as the lines are staged; the shell echoes them a moment later.
    EXPECT_TRUE(spinUntil([&] { return viewportShows(panes[1], "echo one"); }, shellWait))
        << viewportOf(panes[1]);
    EXPECT_FALSE(viewportShows(panes[1], "\none\n")) << viewportOf(panes[1]);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(SavedLayoutsTest, StartCommandWaitsForTheAlternateScreenToEnd) {
    TabContentView* tab = newTab();
    PaneView* pane = tab->focused();
    ASSERT_TRUE(readyPrompt(pane));
    auto& session = Ombry::Testing::sessionOf(pane);
    session.sendText("printf 'a\\nb\\n' | less\r");
    ASSERT_TRUE(spinUntil([&] { return session.isAlternateScreenActive(); }, shellWait));
    SavedLayouts::insertStartCommand("echo after-$((6*7))", true, pane, 0);
    QTest::qWait(0);
    EXPECT_FALSE(viewportShows(pane, "after-42"));
    session.sendText("q");
    EXPECT_TRUE(spinUntil([&] { return viewportShows(pane, "after-42"); }, shellWait))
        << viewportOf(pane);
}

TEST_F(SavedLayoutsTest, ControlCharactersAreRefused) {
    TabContentView* tab = newTab();
    PaneView* pane = tab->focused();
    ASSERT_TRUE(readyPrompt(pane));
    SavedLayouts::insertStartCommand("echo \x1b[31mred", true, pane, 0);
    EXPECT_EQ(pane->toastText(), QString::fromUtf8(SavedLayouts::refusedToast));
}

TEST_F(SavedLayoutsTest, FailingSecondPaneOpensNothingAndEndsTheFirst) {
    useShell(2);
    const auto before = Ombry::Testing::allTerminalWindows().size();
    Ombry::Testing::RecordingWindowRegistry windows;  // where the panes' services come from
    SavedLayouts::open(LayoutSpec("broken", std::nullopt, LayoutSpec::OpenTarget::newTab,
                                  threePanes(paneSpec(), paneSpec(), paneSpec())),
                       nullptr, std::nullopt, &windows, prompts);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before);
    ASSERT_EQ(sessions.size(), 1u);
    // The first pane was made and ended without ever starting; it is released once the
    // event loop deletes its view.
    EXPECT_TRUE(spinUntil([&] { return sessions[0].expired(); }, shellWait));
}

TEST_F(SavedLayoutsTest, HostPaneThatIsNoDestinationFailsWithABeep) {
    PaneSpec remote = paneSpec();
    remote.host = "-oProxyCommand=touch";
    Ombry::Testing::RecordingWindowRegistry windows;  // where the panes' services come from
    SavedLayouts::open(LayoutSpec("remote", std::nullopt, LayoutSpec::OpenTarget::newWindow,
                                  LayoutShape<PaneSpec>::leaf(remote)),
                       nullptr, std::nullopt, &windows, prompts);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(sessions.empty());
}

TEST_F(SavedLayoutsTest, ReplaceWithoutOriginBeeps) {
    const auto before = Ombry::Testing::allTerminalWindows().size();
    Ombry::Testing::RecordingWindowRegistry windows;  // where the panes' services come from
    SavedLayouts::open(LayoutSpec("here", std::nullopt, LayoutSpec::OpenTarget::replaceTab,
                                  LayoutShape<PaneSpec>::leaf(paneSpec())),
                       nullptr, std::nullopt, &windows, prompts);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before);
}

TEST_F(SavedLayoutsTest, DeclinedReplacementKeepsTheTab) {
    auto* window = TerminalWindow::make(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
    window->makeKeyAndOrderFront();
    PaneView* old = window->content()->focused();
    ASSERT_TRUE(readyPrompt(old));
    Ombry::Testing::sessionOf(old).sendText("sleep 100\r");
    // Running once the shell has left its prompt and handed the terminal to sleep.
    ASSERT_TRUE(spinUntil(
        [&] { return !old->model().atPrompt && !old->session().shellOwnsTerminal(); }, shellWait));
    answer = false;
    SavedLayouts::open(LayoutSpec("here", std::nullopt, LayoutSpec::OpenTarget::replaceTab,
                                  LayoutShape<PaneSpec>::leaf(paneSpec())),
                       window, std::nullopt, nullptr, prompts);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Replace this tab? | 1 shell will end, 1 with a "
                                           "command still running."));
    EXPECT_EQ(window->content()->panes(), std::vector<PaneView*>{old});

    answer = true;
    SavedLayouts::open(LayoutSpec("here", std::nullopt, LayoutSpec::OpenTarget::replaceTab,
                                  threePanes(paneSpec(), paneSpec(), paneSpec())),
                       window, std::nullopt, nullptr, prompts);
    const auto panes = window->content()->panes();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(window->content()->focused(), panes[0]);
    EXPECT_FALSE(window->content()->layoutChanges().undo());
}

TEST_F(SavedLayoutsTest, CaptureLeavesHiddenAndSecretCommandsOut) {
    struct Case {
        const char* typed;
        const char* running;  // the captured command, or null
    };
    const Case cases[] = {
        {"sleep 100 # plain\r", "sleep 100 # plain"},
        {"sleep 100 # Authorization: Bearer abcdefghijklmnopqrstuvwxyz0123456789\r", nullptr},
        {" sleep 100 # hidden\r", nullptr},
    };
    for (const Case& c : cases) {
        TabContentView* tab = newTab();
        PaneView* pane = tab->focused();
        ASSERT_TRUE(readyPrompt(pane));
        pane->model().customName = "build";
        Ombry::Testing::sessionOf(pane).sendText(c.typed);
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto last = pane->session().lastCommand();
                return !pane->model().atPrompt && last && !last->finished;
            },
            shellWait))
            << c.typed;
        const PaneSpec spec = SavedLayouts::capturePaneSpec(*pane);
        EXPECT_EQ(spec.name, "build");
        EXPECT_FALSE(spec.runCommand);
        EXPECT_FALSE(spec.host);
        EXPECT_EQ(spec.command, c.running ? std::optional<std::string>(c.running) : std::nullopt)
            << c.typed;
    }
}

TEST(SavedLayoutsTexts, QuestionsAndCapturableCommands) {
    EXPECT_EQ(SavedLayouts::replaceQuestion(3, 1),
              QStringLiteral("3 shells will end, 1 with a command still running."));
    PaneSpec a = paneSpec();
    a.host = "db";
    a.profile = "production";
    PaneSpec b = a;
    PaneSpec local = paneSpec();
    local.profile = "production";  // no host: never asks
    PaneSpec other = paneSpec();
    other.host = "web";
    other.profile = "Production";  // letter case differs: not production by itself
    const LayoutSpec layout(
        "ops", std::nullopt, LayoutSpec::OpenTarget::newTab,
        LayoutShape<PaneSpec>::split(LayoutAxis::horizontal, 0.5, LayoutShape<PaneSpec>::leaf(a),
                                     threePanes(b, local, other)));
    const auto hosts = SavedLayouts::productionHosts(layout);
    EXPECT_EQ(hosts, (std::vector<std::string>{"db", "db"}));
    EXPECT_EQ(SavedLayouts::productionQuestion(layout, hosts),
              QStringLiteral("\u201Cops\u201D opens a shell on db, db (production profile)."));

    EXPECT_TRUE(SavedLayouts::isCapturable("make test"));
    EXPECT_FALSE(SavedLayouts::isCapturable(" make test"));
    EXPECT_FALSE(SavedLayouts::isCapturable("\tmake test"));
    EXPECT_TRUE(SavedLayouts::isCapturable(std::string(SavedLayouts::longestCapturedCommand, 'x')));
    EXPECT_FALSE(
        SavedLayouts::isCapturable(std::string(SavedLayouts::longestCapturedCommand + 1, 'x')));
    EXPECT_FALSE(
        SavedLayouts::isCapturable("curl -H 'Authorization: Bearer abcdefghijklmnop123456'"));
}

}  // namespace
