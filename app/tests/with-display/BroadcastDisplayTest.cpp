// Broadcast input across three real bash panes: the badge and border, a password typed at a
// hidden prompt reaching only the other hidden prompt, and each key reaching each pane once.
// And the tab's font size: every pane of the tab, within 8 to 40 points, written to the
// configuration, shown as "<n> pt".
#include <QRegularExpression>

#include "app/tabs/BroadcastIndicator.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::sessionOf;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;

namespace {

TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
}

void type(PaneView* pane, const char* text) {
    pane->focusSurface();
    QTest::keyClicks(pane->surface(), QString::fromUtf8(text));
}

bool inputHidden(PaneView* pane) {
    return pane->surfaceSession()->isInputHidden() == true;
}

int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(BroadcastDisplay, HiddenInputReachesOnlyHiddenPanesAndEachKeyArrivesOnce) {
    ShellWindow shell("bash", {1200, 500});
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    // Broadcast with one pane: no border, but the fan-out is installed.
    shell.window->perform("toggleBroadcast:", 0);
    EXPECT_TRUE(shell.tab->broadcasts());
    EXPECT_EQ(BroadcastIndicator::of(shell.pane), nullptr);
    EXPECT_TRUE(bool(surfaceOf(shell.pane)->keyFanout));

    shell.tab->splitFocusedPane(LayoutAxis::horizontal);
    shell.tab->splitFocusedPane(LayoutAxis::horizontal);
    const auto panes = shell.tab->panes();
    ASSERT_EQ(panes.size(), 3u);
    PaneView* a = panes[0];
    PaneView* b = panes[1];
    PaneView* c = panes[2];
    for (PaneView* pane : panes) {
        ASSERT_TRUE(ShellWindow::waitForPrompt(pane));
        ASSERT_NE(BroadcastIndicator::of(pane), nullptr);
        EXPECT_TRUE(BroadcastIndicator::of(pane)->isVisible());
    }
    EXPECT_EQ(tabAccessibilityLabel(panes.size()), "Tab, 3 panes");

    // a and b wait for a password; c sits at its prompt. Typed alone (broadcast off).
    shell.window->perform("toggleBroadcast:", 0);
    for (PaneView* pane : {a, b}) {
        type(pane, "read -s SECRET; echo \"got-$SECRET\"");
        QTest::keyClick(pane->surface(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return inputHidden(pane); }));
    }
    shell.window->perform("toggleBroadcast:", 0);
    ASSERT_FALSE(inputHidden(c));
    type(a, "hunter2");
    QTest::keyClick(a->surface(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return viewportShows(a, "got-hunter2"); })) << viewportOf(a);
    EXPECT_TRUE(spinUntil([&] { return viewportShows(b, "got-hunter2"); })) << viewportOf(b);
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(viewportShows(c, "hunter2")) << viewportOf(c);
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(shell.tab->window()),
                                "broadcast-hidden-input");

    // The third pane's history never saw it.
    shell.window->perform("toggleBroadcast:", 0);
    for (PaneView* pane : panes) EXPECT_EQ(BroadcastIndicator::of(pane), nullptr);
    ASSERT_TRUE(ShellWindow::run(c, "history | tail -n 3 | tr a-z A-Z"));
    EXPECT_FALSE(viewportShows(c, "HUNTER2")) << viewportOf(c);

    // cat in all three, started from one pane: each key arrives once in each.
    shell.window->perform("toggleBroadcast:", 0);
    type(a, "clear; cat");
    QTest::keyClick(a->surface(), Qt::Key_Return);
    for (PaneView* pane : panes)
        ASSERT_TRUE(
            spinUntil([&] { return !pane->model().atPrompt || viewportShows(pane, "cat"); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    type(a, "qwerty");
    QTest::keyClick(a->surface(), Qt::Key_Return);
    for (PaneView* pane : panes) {
        // Echoed once by the terminal and printed once by cat.
        EXPECT_TRUE(spinUntil([&] { return occurrences(viewportOf(pane), "qwerty") == 2; }))
            << viewportOf(pane);
        EXPECT_EQ(occurrences(viewportOf(pane), "qqwwee"), 0);
    }
    QTest::keyClick(a->surface(), Qt::Key_D, Qt::ControlModifier);
    for (PaneView* pane : panes) EXPECT_TRUE(ShellWindow::waitForPrompt(pane));
}

TEST(TabFontSizeDisplay, EveryPaneOfTheTabWithinItsLimits) {
    std::vector<double> written;
    ShellWindow shell("bash");
    ShellWindow other("bash");
    shell.tab->tools().fontSizeWriter = [&](double size) { written.push_back(size); };
    other.tab->tools().fontSizeWriter = [&](double size) { written.push_back(size); };
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    shell.tab->splitFocusedPane(LayoutAxis::horizontal);
    const auto panes = shell.tab->panes();
    const double otherSize = surfaceOf(other.pane)->fontPointSize();

    for (int i = 0; i < 40; ++i) shell.window->perform("biggerFont:", 0);
    for (PaneView* pane : panes) EXPECT_EQ(surfaceOf(pane)->fontPointSize(), 40);
    EXPECT_EQ(shell.tab->focused()->toastText(), "40 pt");
    EXPECT_EQ(written.back(), 40);
    EXPECT_EQ(surfaceOf(other.pane)->fontPointSize(), otherSize);

    for (int i = 0; i < 40; ++i) shell.window->perform("smallerFont:", 0);
    for (PaneView* pane : panes) EXPECT_EQ(surfaceOf(pane)->fontPointSize(), 8);
    EXPECT_EQ(shell.tab->focused()->toastText(), "8 pt");

    shell.window->perform("actualFontSize:", 0);
    for (PaneView* pane : panes) EXPECT_EQ(surfaceOf(pane)->fontPointSize(), 13);
    EXPECT_EQ(shell.tab->focused()->toastText(), "13 pt");
    EXPECT_EQ(written.back(), 13);
    EXPECT_EQ(tabAccessibilityLabel(1), "Tab, 1 pane");
}
