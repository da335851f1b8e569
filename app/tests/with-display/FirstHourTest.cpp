#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <chrono>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/entry/AppDelegate.h"
#include "app/session/OmbrySession.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::sessionOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;

namespace {

TermEngine::TerminalEngine& engineOf(PaneView* pane) {
    return *sessionOf(pane).engine();
}

// The pane's active area as text, row by row.
bool showsPrompt(PaneView* pane) {
    return viewportOf(pane).find_first_not_of(" \n") != std::string::npos;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void typeLine(const std::string& text) {
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(text));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The box around every pixel that differs from the image's top-left (background) colour.
QRect inkBox(const QImage& image) {
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

struct FirstHour : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        installTerminalPaneFactory(Ombry::Testing::testTabServices());
        // The window's keys are the main menu's.
        menu.install(*configuration);
        delegate.applicationDidFinishLaunching();
        ASSERT_EQ(delegate.windows().size(), 1u);
        window = delegate.windows().front();
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
        ASSERT_TRUE(spinUntil([&] { return showsPrompt(window->content()->focused()); }));
    }
    void TearDown() override {
        for (auto* open : std::vector<TerminalWindow*>(delegate.windows())) open->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    }
    PaneView* focused() const { return window->content()->focused(); }
    // A new tab as a person opens one, once it is the key window and shows its prompt; null
    // when that does not happen in time.
    TerminalWindow* openTab() {
        press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        if (!spinUntil([&] { return delegate.windows().size() == 2u; })) return nullptr;
        TerminalWindow* tab = delegate.windows().back();
        if (!spinUntil([&] { return TerminalWindow::keyTerminalWindow(*tab->workspace()) == tab; }))
            return nullptr;
        if (!spinUntil([&] { return showsPrompt(tab->content()->focused()); })) return nullptr;
        return tab;
    }
    // Splits the tab's focused pane to the right; true once the tab has `panes` panes.
    static bool splitRight(TerminalWindow* tab, std::size_t panes) {
        press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        return spinUntil([&] { return tab->content()->panes().size() == panes; });
    }

    Ombry::Testing::SettingsFolder settings;
    std::unique_ptr<AppConfiguration> configuration = settings.configuration();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    TerminalWindow* window = nullptr;
};

// A pane added to an existing split draws its grid over its whole frame, also when it has the
// same size as its neighbour (both then share one program whose viewport must still be theirs).
TEST_F(FirstHour, NestedSplitDrawsItsGridFullSize) {
    // As a person does it: a new tab, a split, and a split of the new pane.
    TerminalWindow* tab = openTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(splitRight(tab, 2u));
    ASSERT_TRUE(spinUntil([&] { return tab->content()->focused()->surface()->hasFocus(); }));
    ASSERT_TRUE(splitRight(tab, 3u));
    PaneView* nested = tab->content()->focused();
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(nested) && nested->surface()->hasFocus(); }));
    typeLine(
        "clear; yes ================================================================"
        "======================================================= | head -400; echo DONE");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(nested, "DONE"); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(500));
    const QImage picture = onScreen(nested->surface());
    keepPicture(picture, "nested-split");
    keepPicture(onScreen(tab->tabGroup()), "nested-split-window");
    const QRect box = inkBox(picture);
    EXPECT_GT(box.width(), picture.width() * 8 / 10)
        << "ink " << box.width() << " of " << picture.width();
    EXPECT_GT(box.height(), picture.height() * 8 / 10)
        << "ink " << box.height() << " of " << picture.height();
}

}  // namespace

namespace {

std::vector<std::string> visibleRows(PaneView* pane) {
    return engineOf(pane).viewportLines();
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& row : rows) text += row + "\n";
    return text;
}

// Resizes the window and waits until the pane's grid has taken the new height.
bool resizeWindow(TerminalWindow* window, PaneView* pane, int height) {
    const std::size_t before = visibleRows(pane).size();
    window->tabGroup()->resize(window->tabGroup()->width(), height);
    return spinUntil([&] { return visibleRows(pane).size() != before; });
}

// A pane made shorter and then taller again shows the output it showed before: nothing goes
// into the scrollback while blank rows below the prompt can go instead.
TEST_F(FirstHour, ShorterPaneKeepsItsOutput) {
    PaneView* pane = focused();
    ASSERT_TRUE(spinUntil([&] { return pane->surface()->hasFocus(); }));
    typeLine("clear; echo KEEP3; seq 1 3");
    ASSERT_TRUE(spinUntil([&] {
        const auto rows = visibleRows(pane);
        return rows.size() > 4 && rows[0] == "KEEP3" && rows[3] == "3";
    })) << joined(visibleRows(pane));
    const int height = window->tabGroup()->height();
    // 150 points for the menu bar (which carries the window's toolbar) and the content.
    ASSERT_TRUE(resizeWindow(window, pane, 150));
    EXPECT_EQ(visibleRows(pane)[0], "KEEP3") << joined(visibleRows(pane));
    for (int r = 0; r < 12; ++r) keepPicture(onScreen(window->tabGroup()), "shorter-pane");
    ASSERT_TRUE(resizeWindow(window, pane, height));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    const auto rows = visibleRows(pane);
    for (int r = 0; r < 40; ++r) ASSERT_GT(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"KEEP3", "1", "2", "3"}))
        << joined(rows);
    keepPicture(onScreen(window->tabGroup()), "shorter-pane-grown-again");
}

}  // namespace

namespace {

TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
}

// The rows the pane last drew, as text.
std::vector<std::string> drawnRows(PaneView* pane) {
    auto* surface = surfaceOf(pane);
    surface->requestAccessibilityText();
    const auto& snapshot = surface->accessibilityText();
    std::vector<std::string> rows;
    for (std::size_t line = 0; line < snapshot.lines.size(); ++line) {
        auto text = snapshot.string(snapshot.lineRange(static_cast<std::int64_t>(line)));
        std::string row = text ? QString::fromStdU16String(*text).toStdString() : std::string();
        while (!row.empty() && (row.back() == ' ' || row.back() == '\n')) row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

bool drawsRow(PaneView* pane, const std::string& row) {
    const auto rows = drawnRows(pane);
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The first n rows of the pane's active area (fewer when it has fewer).
std::vector<std::string> topRows(PaneView* pane, std::size_t n) {
    std::vector<std::string> rows = visibleRows(pane);
    rows.resize(std::min(rows.size(), n));
    return rows;
}

// A command line that a split wraps keeps its first row on screen (blank rows below the prompt
// make room for the new row) and is one row again once its pane is wide again.
TEST_F(FirstHour, SplitKeepsAWrappedCommandLineOnScreen) {
    TerminalWindow* tab = openTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(splitRight(tab, 2u));
    PaneView* right = tab->content()->focused();
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(right) && right->surface()->hasFocus(); }));
    // A short prompt of our own, so that only the split decides whether the line wraps.
    typeLine("PS1='$ '; clear");
    ASSERT_TRUE(spinUntil([&] { return topRows(right, 1) == std::vector<std::string>{"$"}; }))
        << joined(visibleRows(right));
    const std::string line = "$ echo top-right-pane-0123456789";
    const std::string output = "top-right-pane-0123456789";
    typeLine(line.substr(2));
    const std::vector<std::string> unwrapped = {line, output, "$"};
    ASSERT_TRUE(spinUntil([&] { return topRows(right, 3) == unwrapped; }))
        << joined(visibleRows(right));

    // The second split halves the pane's width: the line takes two rows or more.
    ASSERT_TRUE(splitRight(tab, 3u));
    ASSERT_TRUE(spinUntil([&] { return topRows(right, 1) != std::vector<std::string>{line}; }));
    // What the pane draws starts with the line's first row, too.
    EXPECT_TRUE(spinUntil([&] {
        const auto drawn = drawnRows(right);
        return !drawn.empty() && drawn.front() != line && drawn.front().starts_with("$ echo");
    })) << joined(drawnRows(right));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(tab->tabGroup()), "split-wrapped-line");
    const auto rows = visibleRows(right);
    std::string head;
    std::size_t next = 0;
    while (next < rows.size() && head.size() < line.size()) head += rows[next++];
    EXPECT_EQ(head, line) << joined(rows);
    ASSERT_LT(next, rows.size());
    EXPECT_EQ(rows[next], output) << joined(rows);

    // Closing the new pane gives the width back.
    press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return tab->content()->panes().size() == 2u; }));
    EXPECT_TRUE(spinUntil([&] { return topRows(right, 3) == unwrapped; }))
        << joined(visibleRows(right));
    EXPECT_TRUE(spinUntil([&] { return drawsRow(right, line); })) << joined(drawnRows(right));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(tab->tabGroup()), "split-wrapped-line-joined");
}

// Alt is the meta key: readline's Alt+B moves back a word.
TEST_F(FirstHour, AltActsAsMeta) {
    PaneView* pane = focused();
    ASSERT_TRUE(spinUntil([&] { return pane->surface()->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("echo abc def"));
    press(Qt::Key_B, Qt::AltModifier);
    typeLine("X");
    EXPECT_TRUE(spinUntil([&] { return viewportShows(pane, "abc Xdef"); })) << viewportOf(pane);
}

// Shift with Page Up, Page Down, Home and End scrolls the scrollback and sends nothing to the
// shell.
TEST_F(FirstHour, ShiftPageKeysScrollTheScrollback) {
    PaneView* pane = focused();
    ASSERT_TRUE(spinUntil([&] { return pane->surface()->hasFocus(); }));
    typeLine("clear; seq 1 300");
    ASSERT_TRUE(spinUntil([&] { return drawsRow(pane, "300"); }));
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_TRUE(spinUntil([&] { return !drawsRow(pane, "300"); }));
    keepPicture(onScreen(window->tabGroup()), "shift-page-up");
    press(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(spinUntil([&] { return !drawnRows(pane).empty() && drawnRows(pane)[0] == "1"; }));
    press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_TRUE(spinUntil([&] { return !drawsRow(pane, "1"); }));
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(spinUntil([&] { return drawsRow(pane, "300"); }));
    typeLine("echo typed-after");
    ASSERT_TRUE(spinUntil([&] { return drawsRow(pane, "typed-after"); }));
    EXPECT_EQ(joined(visibleRows(pane)).find("2~"), std::string::npos) << joined(visibleRows(pane));
}

// The tab bar's bottom rule runs to the window's right edge, under the new-tab button too.
TEST_F(FirstHour, TabBarRuleReachesTheRightEdge) {
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return delegate.windows().size() == 2u; }));
    TerminalWindow* tab = delegate.windows().back();
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(tab->content()->focused()); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    QWidget* group = tab->tabGroup();
    const QImage picture = onScreen(group);
    keepPicture(picture, "tab-bar");
    const int barBottom = tab->content()->mapTo(group, QPoint(0, 0)).y();
    ASSERT_GT(barBottom, 2);
    // The rule: the lowest row of the bar that differs from the row above it in the free space
    // between the tabs and the button.
    const int middle = picture.width() * 6 / 10;
    int rule = -1;
    for (int y = barBottom - 1; y > 0 && rule < 0; --y)
        if (picture.pixel(middle, y) != picture.pixel(middle, y - 1)) rule = y;
    ASSERT_GE(rule, 0);
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 3, rule)), QColor(picture.pixel(middle, rule)))
        << "rule at row " << rule;
}

}  // namespace
