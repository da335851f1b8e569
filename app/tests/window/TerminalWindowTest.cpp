/*
 * Drives a terminal window with real key events and real bash processes, then reads the result
 * from the pane lists, the shells' output and the delegate's window list. Focus, new panes and
 * shell output arrive through the event loop, so spinUntil waits for them before the steps that
 * depend on them. The steps build on each other: the splits fix the pane order that the typing and
 * focus checks index into.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::bashOf;
using Ombry::Testing::spinUntil;

// A window with two tabs, one split in three panes, each running a real bash; typing reaches
// the focused pane only; the window is kept as a picture.
TEST(TerminalWindowTest, TwoTabsOneSplitInThreeWithRealShells) {
    Ombry::Testing::qtApp();
    Ombry::Testing::useBashPanes();
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    menu.install(*configuration);
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* first = delegate.windows().front();
    ASSERT_TRUE(
        spinUntil([&] { return TerminalWindow::keyTerminalWindow(*first->workspace()) == first; }));
    first->newWindowForTab();
    TerminalWindow* second = delegate.windows().back();
    // The keys sent below must land in the first tab, so it is made key again after the second tab
    // was added.
    first->makeKeyAndOrderFront();
    ASSERT_TRUE(
        spinUntil([&] { return TerminalWindow::keyTerminalWindow(*first->workspace()) == first; }));

    // Through the menu's keys: Split Right (Ctrl+Shift+D), then Split Down (Ctrl+Shift+Super+D).
    QWidget* surface = first->content()->focused()->surface();
    // keyClick goes to whatever widget has focus at that moment, so the pane's surface must hold
    // it first.
    ASSERT_TRUE(spinUntil([&] { return surface->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D,
                    Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return first->content()->panes().size() == 2; }));
    // Without this wait the second shortcut could reach the old pane and split that one instead of
    // the new one.
    ASSERT_TRUE(spinUntil([&] { return first->content()->focused()->surfaceHasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D,
                    Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    ASSERT_TRUE(
        spinUntil([&] { return first->content()->panes().size() == 3; }, std::chrono::seconds(3)));
    auto panes = first->content()->panes();
    ASSERT_EQ(panes.size(), 3u);
    for (auto* pane : panes)
        ASSERT_TRUE(
            spinUntil([&] { return bashOf(pane).output().find("$ ") != std::string::npos; }));
    ASSERT_EQ(second->content()->panes().size(), 1u);

    // Typing goes to the focused (third) pane only.
    PaneView* focused = first->content()->focused();
    EXPECT_EQ(focused, panes[2]);
    // The shell turns $((1+2)) into 3, so "third-3" can only come from the command having run; the
    // echoed input still reads "third-$((1+2))".
    QTest::keyClicks(QApplication::focusWidget(), "echo third-$((1+2))");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return bashOf(panes[2]).output().find("third-3") != std::string::npos; }));
    // Searches for the bare "third", so even the echo of a stray keystroke line would fail here.
    EXPECT_EQ(bashOf(panes[0]).output().find("third"), std::string::npos);
    EXPECT_EQ(bashOf(panes[1]).output().find("third"), std::string::npos);

    // Focus Left (Ctrl+Shift+Alt+Left) moves to the first pane.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left,
                    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Checked without spinning, so the focus change has to be complete when keyClick returns.
    EXPECT_EQ(first->content()->focused(), panes[0]);

    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    // QPixmap::save does not create missing folders.
    QDir().mkpath(OMBRY_TEST_PICTURES);
    const QString picture = QString::fromUtf8(OMBRY_TEST_PICTURES) +
                            QStringLiteral("/terminal-window-two-tabs-three-panes.png");
    ASSERT_TRUE(first->tabGroup()->grab().save(picture));

    // Close Pane on the last pane of the second tab closes that tab without an explicit close.
    second->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil(
        [&] { return TerminalWindow::keyTerminalWindow(*second->workspace()) == second; }));
    // The second tab holds a single pane, as asserted above, so this leaves it with none.
    second->closePane();
    ASSERT_TRUE(spinUntil([&] { return delegate.windows().size() == 1; }));
    EXPECT_EQ(first->tabbedWindows(), QList<TabbedWindow*>{first});
    first->close();
}
