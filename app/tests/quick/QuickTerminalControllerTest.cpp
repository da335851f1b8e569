#include <gtest/gtest.h>

#include <QDialog>
#include <stdexcept>

#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalPanel.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {

// A controller over plain widgets that records what the panel asked of its content.
struct QuickTerminalControllerTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        controller = std::make_unique<QuickTerminalController>(
            [this](std::function<void()> onEmpty, QRect frame) {
                if (failing) throw std::runtime_error("no renderer");
                ++made;
                lastOnEmpty = std::move(onEmpty);
                QuickTerminalController::Content content;
                content.view = new QWidget();
                content.view->resize(frame.size());
                content.focus = [this] { ++focused; };
                content.refreshPrivacy = [] {};
                content.terminate = [this] { ++terminated; };
                return content;
            });
        controller->showFailureAlert = [this] { ++alerts; };
    }

    std::unique_ptr<QuickTerminalController> controller;
    std::function<void()> lastOnEmpty;
    bool failing = false;
    int made = 0, focused = 0, terminated = 0, alerts = 0;
};

}  // namespace

// The menu item reads the panel: enabled and off without one, on while it shows; a toggle on a
// visible panel hides it and keeps it (and its shells), the next brings the same panel back at
// the same place and focuses it again; showOnly never hides.
TEST_F(QuickTerminalControllerTest, TogglesShowAndHideTheSamePanel) {
    auto state = controller->validate("toggle:");
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.checked, false);

    controller->toggle(false);
    ASSERT_TRUE(controller->exists());
    QuickTerminalPanel* panel = controller->panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(760, 440));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Quick Terminal"));
    EXPECT_EQ(controller->validate("toggle:").checked, true);
    EXPECT_EQ(focused, 1);

    controller->toggle(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(focused, 2);

    panel->move(panel->pos() + QPoint(17, 9));
    const QPoint placed = panel->pos();
    controller->toggle(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_EQ(terminated, 0);

    controller->toggle(false);
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), placed);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(focused, 3);
}

// The close button and the pane-close command hide the panel; nothing closes.
TEST_F(QuickTerminalControllerTest, CloseRequestsOnlyHide) {
    controller->toggle(false);
    QuickTerminalPanel* panel = controller->panel();
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(controller->exists());

    controller->toggle(false);
    ASSERT_TRUE(panel->respondsTo("closePane:"));
    panel->perform("closePane:", 0);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(controller->exists());
    EXPECT_EQ(terminated, 0);
}

// The tab's last pane closing ends the quick terminal; the next toggle makes a new one. An
// emptied tab of an earlier panel leaves the new panel alone.
TEST_F(QuickTerminalControllerTest, EmptiedTabEndsTheQuickTerminal) {
    controller->toggle(false);
    auto firstOnEmpty = lastOnEmpty;
    firstOnEmpty();
    EXPECT_FALSE(controller->exists());
    EXPECT_EQ(terminated, 1);

    controller->toggle(false);
    EXPECT_EQ(made, 2);
    firstOnEmpty();
    EXPECT_TRUE(controller->exists());

    controller->close();
    EXPECT_FALSE(controller->exists());
    EXPECT_EQ(terminated, 2);
    controller->close();
    EXPECT_EQ(terminated, 2);
}

// A content maker that fails leaves nothing and is answered by the alert each time.
TEST_F(QuickTerminalControllerTest, FailureAlertsAndKeepsNothing) {
    failing = true;
    EXPECT_THROW(controller->toggle(false), std::runtime_error);
    controller->toggleOrAlert(false);
    controller->perform("toggle:", 0);
    EXPECT_FALSE(controller->exists());
    EXPECT_EQ(alerts, 2);
    failing = false;
    controller->toggleOrAlert(false);
    EXPECT_TRUE(controller->isVisible());
}

// With a sheet on the panel a toggle neither hides nor focuses, a close request keeps the panel
// and the menu item is disabled.
TEST_F(QuickTerminalControllerTest, SheetFreezesThePanel) {
    controller->toggle(false);
    QuickTerminalPanel* panel = controller->panel();
    auto* sheet = new QDialog(panel);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    ASSERT_TRUE(controller->hasSheet());
    const int focusedBefore = focused;
    controller->toggle(false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(controller->validate("toggle:").enabled);
    controller->toggle(true);
    EXPECT_EQ(focused, focusedBefore);
    EXPECT_FALSE(controller->windowShouldClose());
    EXPECT_TRUE(panel->isVisible());
    delete sheet;
    EXPECT_TRUE(controller->validate("toggle:").enabled);
}
