// The layout popover on panes without programs: toggling, the saved-layout buttons (at most
// eight, shortcut titles, "None yet"), templates by tag and a layout gone since it opened.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/layout/LayoutPopover.h"
#include "app/layout/SavedLayouts.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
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
        TabContentView::setPaneFactory([](const PaneLaunchRequest&) {
            return new PaneView(std::make_shared<Ombry::Testing::StubPaneSession>(), new QWidget);
        });
        SavedLayouts::beep() = [this] { ++beeps; };
        window = TerminalWindow::make(TabContentView::makeWithFirstPane({}, {800, 600}));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        for (auto* open : TerminalWindow::allTerminalWindows()) open->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(0));
        ::setenv("OMBRY_CONFIG", previous.c_str(), 1);
        SavedLayouts::beep() = [] {};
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
    EXPECT_EQ(popover->savedButtons()[2]->text(), QStringLiteral("layout 3   \u2303\u2325\u23183"));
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
    EXPECT_EQ(popover->templateButtons()[2]->text(),
              QStringLiteral("2 \u00D7 2 Grid\n\u2303\u23183"));
    EXPECT_EQ(popover->templateButtons()[2]->property("tag").toInt(), 2);
    popover->templateButtons()[2]->click();
    EXPECT_EQ(window->content()->tree().panes().size(), 4u);
    EXPECT_EQ(LayoutPopover::shown(*window), nullptr);
}

}  // namespace
