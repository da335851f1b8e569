/*
 * Drives the quick terminal's desktop action from outside, over D-Bus, and checks both the
 * caller's result and the panel's state. A call goes from activate through the bus to
 * ApplicationService, which runs the registered action on the fixture's controller; a refusal
 * comes back as a nonzero status with the refusal text in the output. Tests call launch first
 * unless they check the state before launching.
 */
#include <gtest/gtest.h>

#include <QDialog>

#include "app/desktop/ApplicationService.h"
#include "app/entry/AppDelegate.h"
#include "app/quick/OpenQuickTerminalIntent.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalPanel.h"
#include "app/tests/support/ApplicationServiceCall.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::callApplicationService;

namespace {

// The application's service on a private bus with the quick terminal's action, called through
// gdbus as the desktop runs a desktop action.
struct OpenQuickTerminalIntentTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::useBashPanes();
        connection = std::make_unique<QDBusConnection>(bus.connect());
        // The lambda reads delegate when the action runs, not when it is registered, so a later
        // launch() changes the answer without registering again.
        service.registerAction(OpenQuickTerminalIntent::actionName, [this] {
            return OpenQuickTerminalIntent::run(controller, delegate != nullptr);
        });
        ASSERT_TRUE(service.registerOn(*connection));
    }
    void TearDown() override {
        controller.close();
        // The action captures this fixture, so it is taken off the service before the members it
        // uses are destroyed.
        service.unregisterAction(OpenQuickTerminalIntent::actionName);
        connection->unregisterObject(ApplicationService::objectPath(ApplicationService::busName()));
        if (delegate)
            for (auto* window : std::vector<TerminalWindow*>(delegate->windows())) window->close();
    }
    // A non-null delegate is what the action takes as launched, so it stays null until a test
    // calls this.
    void launch() {
        delegate = std::make_unique<AppDelegate>(Ombry::Testing::ownWorkspaceServices());
        delegate->applicationDidFinishLaunching();
    }
    // Passes the action name, an empty parameter array and empty platform data. The @av prefix
    // states the array's type, which an empty [] does not show by itself.
    std::pair<int, QString> activate(const QString& action) {
        return callApplicationService(bus, QStringLiteral("ActivateAction"),
                                      {action, QStringLiteral("@av []"), QStringLiteral("{}")});
    }
    bool panelVisible() const { return controller.isVisible(); }

    // Members are destroyed in reverse order, so the bus outlives the connection and the service.
    // The service is built from openPanes, which must stay declared before it.
    Ombry::Testing::PrivateBus bus;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<AppDelegate> delegate;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    ApplicationService service{openPanes, [](const std::string&) { return false; }};
    QuickTerminalController controller{QuickTerminalController::tabContentMaker(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace())};
};

const QString refusal = QString::fromUtf8(OpenQuickTerminalIntent::unavailableText);

}  // namespace

// Before launching has finished the action is refused with the description text; after it the
// action shows the panel, and run again keeps it visible (it is focused, never hidden).
TEST_F(OpenQuickTerminalIntentTest, ShowsThePanelOnceLaunched) {
    auto [status, output] = activate(QString::fromUtf8(OpenQuickTerminalIntent::actionName));
    EXPECT_NE(status, 0);
    EXPECT_TRUE(output.contains(refusal)) << output.toStdString();
    // A refused action must not even create a hidden panel.
    EXPECT_FALSE(controller.exists());

    launch();
    std::tie(status, output) = activate(QString::fromUtf8(OpenQuickTerminalIntent::actionName));
    ASSERT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(panelVisible());
    // Kept to show that the second run reuses this panel and does not build another.
    auto* panel = controller.panel();
    std::tie(status, output) = activate(QString::fromUtf8(OpenQuickTerminalIntent::actionName));
    ASSERT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(controller.panel(), panel);

    std::tie(status, output) = activate(QStringLiteral("no-such-action"));
    EXPECT_NE(status, 0);
}

// With a modal dialog open, or a sheet on the panel, the action fails with the description text
// and shows no panel.
TEST_F(OpenQuickTerminalIntentTest, ModalDialogsRefuse) {
    launch();
    {
        QDialog modal;
        modal.setModal(true);
        modal.show();
        const auto [status, output] =
            activate(QString::fromUtf8(OpenQuickTerminalIntent::actionName));
        EXPECT_NE(status, 0);
        EXPECT_TRUE(output.contains(refusal)) << output.toStdString();
        EXPECT_FALSE(panelVisible());
    }
    // The first toggle creates and shows the panel, the second hides it. That leaves a hidden
    // panel to hang the sheet on.
    controller.toggle(false);
    controller.toggle(false);
    ASSERT_FALSE(panelVisible());
    auto* sheet = new QDialog(controller.panel());
    // Window modality ties the dialog to the panel, unlike the application-wide modal dialog
    // above.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    const auto [status, output] = activate(QString::fromUtf8(OpenQuickTerminalIntent::actionName));
    EXPECT_NE(status, 0);
    EXPECT_TRUE(output.contains(refusal)) << output.toStdString();
    // The sheet goes before TearDown closes the controller and its panel.
    delete sheet;
}
