/*
 * Launches the application delegate with real shell panes and drives its first window through a
 * second tab, two splits, typing, a killed shell and closing. The helpers read a pane's screen
 * through its session's engine, while typed text goes to whichever widget has the focus, so most
 * steps spin the event loop until the screen or focus has caught up. The steps build on one
 * another: the panes made by the splits are the ones typed into, killed and closed later.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <chrono>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/entry/AppDelegate.h"
#include "app/session/OmbrySession.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"
#include "pty/process/PTYProcess.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

OmbrySession& sessionOf(PaneView* pane) {
    // A cast to a reference throws std::bad_cast for a session of another type, so there is no
    // null to check.
    return dynamic_cast<OmbrySession&>(pane->session());
}

// The pane's screen as text, row by row.
std::string screenOf(PaneView* pane) {
    auto& engine = *sessionOf(pane).engine();
    std::string text;
    for (std::int64_t row = 0; row < 60; ++row) text += engine.screenRowText(row, 200, true) + "\n";
    return text;
}

bool showsPrompt(PaneView* pane) {
    auto text = screenOf(pane);
    return text.find_first_not_of(" \n") != std::string::npos;
}

// The text lands in the focused widget, so the caller has to wait for the wanted pane's focus
// first.
void typeLine(const char* text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

}  // namespace

// The window a person opens: real panes drawn with OpenGL, each running the user's shell.
TEST(RealWindowTest, TwoTabsThreePanesTypingAndExits) {
    Ombry::Testing::qtApp();
    installTerminalPaneFactory(Ombry::Testing::testTabServices());
    AppDelegate delegate{Ombry::Testing::ownWorkspaceServices()};
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* first = delegate.windows().front();
    EXPECT_EQ(first->title(), "Ombry");
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(first->content()->focused()); }));

    first->newWindowForTab();
    ASSERT_EQ(delegate.windows().size(), 2u);
    first->makeKeyAndOrderFront();
    ASSERT_TRUE(
        spinUntil([&] { return TerminalWindow::keyTerminalWindow(*first->workspace()) == first; }));
    first->splitRight();
    first->splitDown();
    // Splitting right and then down leaves A on the left and B above C on the right, listed in
    // that order; the last one made, panes[2], takes the focus.
    auto panes = first->content()->panes();
    ASSERT_EQ(panes.size(), 3u);
    for (auto* pane : panes) ASSERT_TRUE(spinUntil([&] { return showsPrompt(pane); }));

    ASSERT_TRUE(spinUntil([&] { return panes[2]->surface()->hasFocus(); }));
    // The shell works out 6*7, so "typed-42" can only come from its output: the echoed command
    // still reads "typed-$((6*7))".
    typeLine("echo typed-$((6*7))");
    ASSERT_TRUE(
        spinUntil([&] { return screenOf(panes[2]).find("typed-42") != std::string::npos; }));
    EXPECT_EQ(screenOf(panes[0]).find("typed-42"), std::string::npos);
    EXPECT_EQ(screenOf(panes[1]).find("typed-42"), std::string::npos);

    Ombry::Testing::spinFor(std::chrono::milliseconds(500));
    QDir().mkpath(OMBRY_TEST_PICTURES);
    EXPECT_TRUE(first->tabGroup()->grab().save(QString::fromUtf8(OMBRY_TEST_PICTURES) +
                                               QStringLiteral("/ombry-window.png")));

    // A shell killed by SIGKILL leaves its pane with the banner and status 137.
    ::kill(sessionOf(panes[1]).process()->pid(), SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return panes[1]->exitBanner() != nullptr; }));
    // 128 plus SIGKILL's number, 9, gives 137.
    EXPECT_EQ(panes[1]->exitBanner()->message(), "The shell exited with status 137.");
    EXPECT_TRUE(first->tabGroup()->grab().save(QString::fromUtf8(OMBRY_TEST_PICTURES) +
                                               QStringLiteral("/ombry-window-exit-banner.png")));

    // Closing panes by the successor rule, then the tab through its last pane.
    first->content()->focus(panes[2], true);
    first->closePane();
    EXPECT_EQ(first->content()->focused(), panes[0]);  // the left neighbour of C is A
    // Iterates over a copy, so a window leaving the delegate's list as it closes cannot disturb
    // the loop.
    for (auto* window : std::vector<TerminalWindow*>(delegate.windows())) window->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
