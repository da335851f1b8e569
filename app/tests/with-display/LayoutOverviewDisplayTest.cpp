// The layout overview over real bash panes drawn by their renderers: two windows, one with three
// panes, their live thumbnails in the cards, kept as a picture for a person to look at.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/overview/LayoutOverviewMenuActions.h"
#include "app/overview/LayoutOverviewView.h"
#include "app/overview/OverviewTabCard.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"

using namespace Ombry;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;

TEST(LayoutOverviewDisplayTest, OverviewWithLiveThumbnailsAsAPicture) {
    Ombry::Testing::ShellWindow shell{"bash", {1100, 700}};
    // The delegate's part: the window answers the overview's command.
    const TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    LayoutOverviewMenuActions overviewMenu{openPanes};
    Ombry::Testing::RecordingWindowRegistry windows;
    windows.menuActions = {&overviewMenu};
    windows.addWindow(shell.window);
    TabContentView* tab = shell.tab;
    shell.pane->model().customName = "build";
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    tab->focused()->model().customName = "logs";
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::vertical);
    tab->focused()->model().customName = "tests";
    ASSERT_TRUE(Ombry::Testing::ShellWindow::run(shell.pane, "echo overview picture"));
    auto* otherTab = TabContentView::open(Ombry::Testing::testTabServices(),
                                          Ombry::Testing::testWorkspace(), {}, {700, 500});
    auto* other = TerminalWindow::make(otherTab, QSize(700, 500));
    other->makeKeyAndOrderFront();
    otherTab->focused()->model().customName = "server";
    ASSERT_TRUE(Ombry::Testing::ShellWindow::waitForPrompt(otherTab->focused()));
    shell.window->makeKeyAndOrderFront();

    shell.window->perform("showLayoutOverview:", 0);
    LayoutOverviewView* view = LayoutOverviewView::shown(*shell.window);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->cards().size(), 2u);
    // Every cell gets its thumbnail from its pane's renderer.
    ASSERT_TRUE(spinUntil([&] {
        for (OverviewTabCard* card : view->cards())
            for (const auto& cell : card->cells())
                if (!cell.thumbnail) return false;
        return true;
    }));
    spinFor(std::chrono::milliseconds(100));
    Ombry::Testing::keepPicture(view->grab().toImage(), "layout-overview");
    QTest::keyClick(view->search(), Qt::Key_Escape);
    other->close();
}
