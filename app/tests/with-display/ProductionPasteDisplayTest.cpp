// The production paste question on a real remote pane: ssh to the loopback sshd in a drawn
// pane whose host profile says production. A three-line paste asks; "Cancel" sends nothing (the
// remote shell never runs the lines); a single line pastes at once. The application's pane
// builder gives each pane the question.
#include <gtest/gtest.h>

#include <QClipboard>
#include <filesystem>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/ClipboardPaste.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/remote/ProductionPasteGuard.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/AnsweredPasteAlert.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/LoopbackRemotePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

using namespace Ombry;
using Ombry::Testing::AnsweredAlert;
using Ombry::Testing::LoopbackSSHD;
using Ombry::Testing::spinUntil;

namespace {

struct ProductionRemotePane : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useLaunchedPanes(
            [] { return Ombry::Testing::engineBashContext(); },
            Ombry::Testing::surfaceViews([answer = answering](PaneView& made) {
                installProductionPasteGuard(
                    made, [answer](QMessageBox& alert) { return (*answer)(alert); });
            }));
        auto profile = Ombry::Testing::loopbackProfile();
        profile.displayName = "payments";
        profile.environment = OmbryLibrary::HostEnvironment::production();
        PaneLaunchRequest request;
        request.remote = Ombry::Testing::loopbackTarget(server, profile);
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, {800, 400});
        tab->show();
        tab->activateWindow();
        pane = tab->focused();
        Ombry::Testing::sessionOf(pane).sendText("cd \"$HOME\" && touch ready\r");
        ASSERT_TRUE(Ombry::Testing::remoteFileAppears(server, "ready"))
            << Ombry::Testing::viewportOf(pane);
    }
    void TearDown() override {
        // Panes the installed builder makes later ask as the application's do.
        *answering = ProductionPasteGuard::presentModally;
        delete tab;
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    void paste(const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        ASSERT_TRUE(
            spinUntil([&] { return QGuiApplication::clipboard()->text().toStdString() == text; }));
        pasteFromClipboard(*pane, false);
    }

    LoopbackSSHD server;
    // What the panes' production question is answered with now.
    std::shared_ptr<ProductionPasteGuard::Presenter> answering =
        std::make_shared<ProductionPasteGuard::Presenter>(ProductionPasteGuard::presentModally);
    TabContentView* tab = nullptr;
    PaneView* pane = nullptr;
};

TEST_F(ProductionRemotePane, CancelSendsNothingAndOneLinePastesAtOnce) {
    {
        AnsweredAlert alert("Cancel");
        *answering = alert.presenter();
        paste("touch one\ntouch two\ntouch three\n");
        EXPECT_EQ(alert.shown, 1);
        EXPECT_EQ(alert.text, "Paste 3 lines into PROD host payments?");
    }
    AnsweredAlert none("Paste");
    *answering = none.presenter();
    paste("touch single");
    Ombry::Testing::sessionOf(pane).sendText("\r");
    ASSERT_TRUE(Ombry::Testing::remoteFileAppears(server, "single"))
        << Ombry::Testing::viewportOf(pane);
    EXPECT_EQ(none.shown, 0);
    // The shell ran the single line after anything the cancelled paste could have sent.
    for (const char* name : {"one", "two", "three"})
        EXPECT_FALSE(std::filesystem::exists(server.remoteHome() / name)) << name;
}

// The question reaches the application's own panes: its builder installs it on each one.
TEST(ApplicationPanePaste, EveryBuiltPaneAsksTheProductionQuestion) {
    Ombry::Testing::qtApp();
    AnsweredAlert alert("Cancel");
    installTerminalPaneFactory(Ombry::Testing::testTabServices(), nullptr, {}, nullptr, nullptr,
                               nullptr, nullptr, nullptr, alert.presenter());
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), {}, {800, 400});
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    const auto panes = tab->panes();
    ASSERT_EQ(panes.size(), 2u);
    for (PaneView* each : panes) {
        ASSERT_TRUE(each->pasteHooks.confirmProductionPaste);
        // A local pane is no production host: the paste goes ahead without a question.
        EXPECT_TRUE(each->pasteHooks.confirmProductionPaste("touch one\ntouch two\n", *each));
        EXPECT_EQ(alert.shown, 0);
    }
    delete tab;
    Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    // The builder no longer reaches this test's alert.
    installTerminalPaneFactory(Ombry::Testing::testTabServices());
}

}  // namespace
