#include <gtest/gtest.h>

#include <algorithm>

#include "app/tests/support/EngineWindowFixture.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// A key window whose tab has two panes (the second focused), and a second tab behind it in the
// same group with one pane.
struct TerminalWindowPanesTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        first = pane;
        tab->splitFocusedPane(LayoutAxis::horizontal);
        second = tab->focused();
        behindTab = TabContentView::makeWithFirstPane({}, {640, 400});
        behind = TerminalWindow::make(behindTab, QSize{640, 400});
        window->addTabbedWindow(behind, TabbedWindow::Order::above);
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        behind->close();
        EngineWindowFixture::TearDown();
    }

    TerminalWindowPanes panes;
    PaneView *first = nullptr, *second = nullptr;
    TabContentView* behindTab = nullptr;
    TerminalWindow* behind = nullptr;
};

TEST_F(TerminalWindowPanesTest, EveryWindowsPanesInTheirTabsOrder) {
    const auto all = panes.all();
    PaneControls* hidden = behindTab->focused();
    ASSERT_EQ(all.size(), 3u);
    for (PaneControls* expected : {static_cast<PaneControls*>(first),
                                   static_cast<PaneControls*>(second), hidden})
        EXPECT_EQ(std::count(all.begin(), all.end(), expected), 1);
    EXPECT_LT(std::find(all.begin(), all.end(), first), std::find(all.begin(), all.end(), second));
    EXPECT_EQ(panes.windowOf(*first), window);
    EXPECT_EQ(panes.windowOf(*hidden), behind);
}

// The focused pane follows the key window; revealing a pane behind selects its tab and focuses
// it, and revealing one in the first tab again selects that tab with that pane focused.
TEST_F(TerminalWindowPanesTest, RevealBringsAPaneInFrontAndFocusedFollows) {
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == window; }));
    EXPECT_EQ(panes.focused(), second);
    PaneControls* hidden = behindTab->focused();
    panes.reveal(*hidden);
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == behind; }));
    EXPECT_EQ(panes.focused(), hidden);
    panes.reveal(*first);
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == window; }));
    EXPECT_EQ(panes.focused(), first);
    EXPECT_EQ(tab->focused(), first);
}

}  // namespace
