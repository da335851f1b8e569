// Layout templates, undo and moves between tabs on real shells through the engine.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTemporaryDir>
#include <memory>
#include <regex>

#include "app/profile/AppDefaults.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TabViewHost.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "pty/process/PTYProcess.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

using namespace Ombry;
using Ombry::Testing::sessionOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using OmbryLibrary::LayoutTemplate;

namespace {

// An upper bound for slow shells; a wait ends as soon as its condition holds.
constexpr auto shellWait = std::chrono::seconds(30);

struct LayoutShellTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "never");
    }
    // Closes the tabs that are still open while the fixture, whose home folder their shells use,
    // is whole.
    void TearDown() override { hosts.clear(); }

    // Every pane runs this shell through the engine, with shell integration asked for.
    void useShell(const std::string& shell) {
        // Call this before newTab, because opening a tab already starts a pane. The lambda reads
        // the home folder through this fixture, so it may only run while the fixture lives.
        Ombry::Testing::useLaunchedPanes(
            [this, shell] { return Testing::shellContext(home.path().toStdString(), shell); });
    }
    TabContentView* newTab() {
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {800, 600});
        hosts.push_back(std::make_unique<Testing::TabViewHost>(tab));
        tab->show();
        return tab;
    }
    // Two tabs of bash: a and b side by side in the first, c alone in the second.
    struct TwoTabs {
        TabContentView* left;
        PaneView* a;
        PaneView* b;
        TabContentView* right;
        PaneView* c;
    };
    TwoTabs twoBashTabs() {
        useShell("/bin/bash");
        TwoTabs made{};
        made.left = newTab();
        made.a = made.left->focused();
        // The split moves the focus to the new pane, so a has to be read before it and b after it.
        made.left->splitFocusedPane(LayoutAxis::horizontal);
        made.b = made.left->focused();
        made.right = newTab();
        made.c = made.right->focused();
        return made;
    }
    // A prompt: a line ending in "$", or "#" for the super-user (rows lose trailing spaces).
    static bool atPrompt(PaneView* pane) {
        return spinUntil(
            [&] {
                const auto text = viewportOf(pane);
                // A bare prompt "$ " is trimmed to "$" and followed by the row's end. Any row will
                // do, so an earlier empty prompt still on the screen also counts.
                return text.find("$\n") != std::string::npos ||
                       text.find("#\n") != std::string::npos;
            },
            shellWait);
    }
    // A fatal assertion returns from the function it stands in, which must therefore return void;
    // the caller carries on.
    static void type(PaneView* pane, const std::string& text) {
        ASSERT_TRUE(sessionOf(pane).admitInput(text));
    }
    // The shell's process id as the shell itself says it.
    static std::string shellPid(PaneView* pane, const std::string& mark) {
        // The echoed command line shows "one-$$-end", which the digits in the pattern do not
        // match; only the shell's answer, such as "one-4711-end", does. Use a new mark for each
        // call on a pane, or an older answer still on the screen is found.
        type(pane, "echo " + mark + "-$$-end\r");
        const std::regex said(mark + R"(-(\d+)-end)");
        std::smatch match;
        // The match holds iterators into this string, so it has to live outside the lambda for as
        // long as the match is read.
        std::string screen;
        spinUntil(
            [&] {
                screen = viewportOf(pane);
                return std::regex_search(screen, match, said);
            },
            shellWait);
        // Empty when no answer came in time. Two failed calls would compare equal, so the tests
        // check the first result for being empty.
        return match.empty() ? std::string() : match[1].str();
    }

    QTemporaryDir home;
    // Each owns its tab, unless the test closed it first.
    std::vector<std::unique_ptr<Testing::TabViewHost>> hosts;
};

}  // namespace

TEST_F(LayoutShellTest, GridOnOneBashGivesFourPromptsAndUndoEndsTheNewShells) {
    useShell("/bin/bash");
    auto* tab = newTab();
    PaneView* first = tab->focused();
    ASSERT_TRUE(atPrompt(first)) << viewportOf(first);
    tab->applyTemplate(LayoutTemplate::grid);
    const auto panes = tab->panes();
    ASSERT_EQ(panes.size(), 4u);
    EXPECT_EQ(tab->focused(), first);
    EXPECT_EQ(tab->rearranger().placeDescription(first), "top left, a quarter of the tab");
    std::vector<QPointer<PaneView>> spawned;
    std::vector<pid_t> pids;
    for (PaneView* pane : panes) {
        EXPECT_TRUE(atPrompt(pane)) << viewportOf(pane);
        EXPECT_TRUE(pane->session().isShellIntegrated());
        if (pane == first) continue;
        spawned.emplace_back(pane);
        // Read now, since the pane and its session are gone after the undo.
        pids.push_back(sessionOf(pane).process()->pid());
    }
    // A prompt on the screen does not yet mean that the session reports the shell as owning the
    // terminal. The undo waits for that, because a pane with something else running in it is kept,
    // as the vim test shows.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto& pane : spawned)
                if (!pane->session().shellOwnsTerminal()) return false;
            return true;
        },
        shellWait));

    EXPECT_TRUE(tab->layoutChanges().undo());
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{first});
    EXPECT_TRUE(spinUntil([&] {
        for (const auto& pane : spawned)
            if (pane) return false;
        return true;
    }));
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that has not
    // been reaped still exists, so this waits for the reaping too.
    for (pid_t pid : pids)
        EXPECT_TRUE(spinUntil([&] { return ::kill(pid, 0) != 0; }, shellWait)) << pid;
}

TEST_F(LayoutShellTest, ATemplatePaneRunningVimUnderShSurvivesUndo) {
    useShell("/bin/sh");
    auto* tab = newTab();
    PaneView* first = tab->focused();
    ASSERT_TRUE(atPrompt(first)) << viewportOf(first);
    tab->applyTemplate(LayoutTemplate::twoColumns);
    ASSERT_EQ(tab->panes().size(), 2u);
    PaneView* made = tab->panes()[1];
    ASSERT_TRUE(atPrompt(made));
    EXPECT_FALSE(made->session().isShellIntegrated());
    // Without a vimrc the screen does not depend on the machine's setup. Vim marks rows past the
    // end of the text with "~", so a row starting with it shows that vim has drawn.
    type(made, "vim -u NONE -N\r");
    ASSERT_TRUE(
        spinUntil([&] { return viewportOf(made).find("\n~") != std::string::npos; }, shellWait))
        << viewportOf(made);

    EXPECT_TRUE(tab->layoutChanges().undo());
    QPointer<PaneView> kept(made);
    // Time for a delayed deletion to show itself; the QPointer would then be null.
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(kept);
    // The kept pane stands below the last pane, and vim still runs in it.
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{first, made}));
    EXPECT_EQ(tab->tree().root()->axis, LayoutAxis::vertical);
    EXPECT_NE(viewportOf(made).find("\n~"), std::string::npos);
    EXPECT_FALSE(made->session().shellOwnsTerminal());
    // Escape returns to normal mode, then vim quits without saving. The hex escape ends at the
    // colon, which is no hex digit.
    type(made, "\x1b:qa!\r");
}

// An unchanged process id shows that the pane brought its running shell along instead of starting
// a new one. The tabs go from [A | B] and [C] to [B] and [C | A], then to [C] and [B | A].
TEST_F(LayoutShellTest, MovingAndSwappingBetweenTabsKeepsEachShell) {
    const auto [left, a, b, right, c] = twoBashTabs();
    for (PaneView* pane : {a, b, c}) ASSERT_TRUE(atPrompt(pane));
    const std::string pidA = shellPid(a, "one"), pidB = shellPid(b, "one"),
                      pidC = shellPid(c, "one");
    ASSERT_FALSE(pidA.empty());

    LayoutCommands::movePaneToTab(a, right, c, SplitDirection::right);
    EXPECT_EQ(left->panes(), std::vector<PaneView*>{b});
    EXPECT_EQ(right->panes(), (std::vector<PaneView*>{c, a}));
    EXPECT_EQ(a->parentWidget(), right);
    EXPECT_EQ(shellPid(a, "two"), pidA);

    LayoutCommands::swapPanesAcrossTabs(b, c);
    EXPECT_EQ(left->panes(), std::vector<PaneView*>{c});
    EXPECT_EQ(right->panes(), (std::vector<PaneView*>{b, a}));
    EXPECT_EQ(shellPid(b, "three"), pidB);
    EXPECT_EQ(shellPid(c, "three"), pidC);

    // Undo in the first tab takes back the swap, pulling its pane back from the other tab; the
    // pane that came in stays, below.
    EXPECT_TRUE(left->layoutChanges().undo());
    // The step taken back holds B alone, as A had left before the swap. C is not part of it and so
    // goes below B; A's move is an older step and stays done.
    EXPECT_EQ(left->panes(), (std::vector<PaneView*>{b, c}));
    EXPECT_EQ(right->panes(), std::vector<PaneView*>{a});
    EXPECT_EQ(b->parentWidget(), left);
    EXPECT_EQ(shellPid(b, "four"), pidB);
}

// A pane moved or swapped into another tab belongs to that tab's model from then on: when the
// tab it left closes, it keeps its shell, what the shell printed, and the name, colour and launch
// warning it had.
TEST_F(LayoutShellTest, PanesMovedOrSwappedAwayOutliveTheTabTheyLeft) {
    const auto [left, a, b, right, c] = twoBashTabs();
    for (PaneView* pane : {a, b, c}) ASSERT_TRUE(atPrompt(pane));
    const std::string pidA = shellPid(a, "one"), pidB = shellPid(b, "one");
    ASSERT_FALSE(pidA.empty());
    a->model().customName = "réseau ✓";
    a->model().color = OmbryLibrary::PaneColor::purple;
    a->model().launchWarning = "The shell could not start; /bin/sh runs instead.";

    LayoutCommands::movePaneToTab(a, right, c, SplitDirection::right);
    LayoutCommands::swapPanesAcrossTabs(b, c);
    ASSERT_EQ(right->panes(), (std::vector<PaneView*>{b, a}));
    ASSERT_EQ(left->panes(), std::vector<PaneView*>{c});
    // Checked on both sides: the model has to change owner along with the view, or deleting the
    // left tab would take the moved panes' models with it.
    for (PaneView* pane : {a, b}) {
        EXPECT_TRUE(right->model().owns(pane->model()));
        EXPECT_FALSE(left->model().owns(pane->model()));
    }
    EXPECT_TRUE(left->model().owns(c->model()));
    EXPECT_EQ(right->viewOf(&a->model()), a);
    EXPECT_EQ(left->viewOf(&a->model()), nullptr);

    // C was swapped into the left tab, so it is the one pane that must go with it.
    QPointer<PaneView> closedWithLeft(c);
    delete left;
    EXPECT_FALSE(closedWithLeft);
    ASSERT_TRUE(a->hasModel());
    ASSERT_TRUE(b->hasModel());
    EXPECT_EQ(shellPid(a, "two"), pidA);
    EXPECT_EQ(shellPid(b, "two"), pidB);
    // The answer printed before the move is still on the screen, so the pane kept its contents as
    // well as its process.
    EXPECT_NE(viewportOf(a).find("one-" + pidA + "-end"), std::string::npos) << viewportOf(a);
    EXPECT_EQ(a->model().customName, "réseau ✓");
    EXPECT_EQ(a->model().color, OmbryLibrary::PaneColor::purple);
    EXPECT_EQ(a->model().launchWarning, "The shell could not start; /bin/sh runs instead.");
    // Just A and B: C's model went over to the left tab in the swap and left nothing behind here.
    EXPECT_EQ(right->model().ownedCount(), 2u);
}
