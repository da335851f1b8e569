// The layout popover on panes without programs: the toolbar button, toggling, the saved-layout
// buttons (at most eight, shortcut titles, "None yet"), templates by tag and a layout gone since it
// opened.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/LayoutPopover.h"
#include "app/window/LayoutToolbar.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

using namespace Ombry;
using OmbryLibrary::LayoutLibrary;
using OmbryLibrary::LayoutShape;
using OmbryLibrary::LayoutSpec;

namespace {

struct LayoutPopoverTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        previous = std::getenv("OMBRY_CONFIG") ? std::getenv("OMBRY_CONFIG") : "";
        ::setenv("OMBRY_CONFIG", root.filePath("ombry.toml").toLocal8Bit().constData(), 1);
        Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Ombry::Testing::StubPaneSession>();
        });
        window = TerminalWindow::make(TabContentView::open(
            Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
        window->layoutPrompts.beep = [this] { ++beeps; };
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        for (auto* open : Ombry::Testing::allTerminalWindows()) open->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(0));
        ::setenv("OMBRY_CONFIG", previous.c_str(), 1);
    }
    void save(const std::string& name, std::optional<int> shortcut = std::nullopt) {
        LayoutLibrary(WindowLayoutActions::layoutsFolder())
            .save(LayoutSpec(name, shortcut, LayoutSpec::OpenTarget::newTab,
                             LayoutShape<PaneSpec>::leaf(SavedLayouts::blankPaneSpec())));
    }
    LayoutPopover* toggle() {
        window->perform("showLayoutPopover:", 0);
        return LayoutPopover::shown(*window);
    }

    QTemporaryDir root;
    std::string previous;
    TerminalWindow* window = nullptr;
    int beeps = 0;
};

TEST_F(LayoutPopoverTest, SecondToggleClosesAndNoneYetShows) {
    LayoutPopover* popover = toggle();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->savedButtons().empty());
    bool noneYet = false;
    for (auto* label : popover->findChildren<QLabel*>())
        noneYet = noneYet || label->text() == QStringLiteral("None yet");
    EXPECT_TRUE(noneYet);
    EXPECT_EQ(toggle(), nullptr);
    EXPECT_NE(toggle(), nullptr);
}

TEST_F(LayoutPopoverTest, EightOfNineLayoutsWithShortcutTitles) {
    for (int i = 1; i <= 9; ++i)
        save("layout " + std::to_string(i), i == 3 ? std::optional(3) : std::nullopt);
    LayoutPopover* popover = toggle();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->savedButtons().size(), LayoutPopover::maximumSavedButtons);
    EXPECT_EQ(popover->savedButtons()[0]->text(), QStringLiteral("layout 1"));
    EXPECT_EQ(popover->savedButtons()[2]->text(), QStringLiteral("layout 3   Ctrl+Alt+Super+3"));
    EXPECT_EQ(popover->savedButtons()[7]->text(), QStringLiteral("layout 8"));

    // A layout deleted while the popover is open: its position now holds the next one; past
    // the end of the fresh list it beeps.
    LayoutLibrary(WindowLayoutActions::layoutsFolder()).deleteLayout("layout 9");
    LayoutLibrary(WindowLayoutActions::layoutsFolder()).deleteLayout("layout 8");
    popover->openSaved(7);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(LayoutPopover::shown(*window), nullptr);
}

TEST_F(LayoutPopoverTest, TemplateButtonsCarryTheirTags) {
    LayoutPopover* popover = toggle();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->templateButtons().size(), 4u);
    EXPECT_EQ(popover->templateButtons()[2]->text(), QStringLiteral("2 \u00D7 2 Grid\nCtrl+Alt+3"));
    EXPECT_EQ(popover->templateButtons()[2]->property("tag").toInt(), 2);
    popover->templateButtons()[2]->click();
    EXPECT_EQ(window->content()->panes().size(), 4u);
    EXPECT_EQ(LayoutPopover::shown(*window), nullptr);
}

}  // namespace

// Every terminal window's group carries the toolbar with the one "Layout" button at its
// trailing end; the button toggles the popover of the selected tab, hung under the button, and
// a press on the button while the popover is open only closes it.
TEST_F(LayoutPopoverTest, TheToolbarButtonTogglesThePopoverUnderIt) {
    TabGroupWindow* group = window->tabGroup();
    ASSERT_NE(group, nullptr);
    auto* toolbar = group->findChild<QToolBar*>(QStringLiteral("ombry.window"));
    ASSERT_NE(toolbar, nullptr);
    auto* button = LayoutToolbar::anchor(*window);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("ombry.layout"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Layout"));
    EXPECT_EQ(button->toolTip(),
              QStringLiteral("Layout: templates, saved layouts, Arrange (Ctrl+Alt+Shift+A)"));
    // The button is the toolbar's last widget, after the flexible space.
    EXPECT_EQ(toolbar->actions().size(), 2);
    EXPECT_EQ(toolbar->widgetForAction(toolbar->actions().last()), button);
    // The tab keeps the size it was made with below the toolbar.
    EXPECT_EQ(window->content()->size(),
              QSize(TerminalWindow::defaultWidth, TerminalWindow::defaultHeight));

    button->click();
    LayoutPopover* popover = LayoutPopover::shown(*window);
    ASSERT_NE(popover, nullptr);
    const QPoint buttonCorner = button->mapToGlobal(QPoint(button->width(), button->height()));
    // Hung under the button, right edges together (the platform may nudge a pixel or two).
    const auto underTheButton = [&](const QWidget* shown) {
        return (shown->geometry().topRight() - buttonCorner).manhattanLength() <= 4;
    };
    EXPECT_TRUE(underTheButton(popover));

    // The press on the button reaches the open popover first: it closes without a replay.
    const QPoint onButton = popover->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    QTest::mousePress(popover, Qt::LeftButton, {}, onButton);
    EXPECT_TRUE(popover->testAttribute(Qt::WA_NoMouseReplay));
    EXPECT_EQ(LayoutPopover::shown(*window), nullptr);
    // Let go: QTest keeps a pressed button for the process, and the pointer moves of later tests
    // would carry it (a hover would be a drag).
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());

    // The menu's action anchors on the same button.
    EXPECT_NE(toggle(), nullptr);
    EXPECT_TRUE(underTheButton(LayoutPopover::shown(*window)));
}
