// The persistent-terminal window on a real display: its layout, always-on-top, Close Pane and
// the close protocol, with the daemon's side played by a scripted transport.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "app/persistent/PersistentTerminalWindow.h"
#include "app/tests/persistent/PersistentTerminalFakes.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using State = TermMux::PersistentTerminalWindowState;

namespace {

struct PersistentTerminalWindowDisplayTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        transport = std::make_shared<Ombry::Testing::ScriptedDaemonTransport>();
        auto session = TermSession::DaemonTerminalSurfaceSession::create(80, 24, transport);
        window = std::make_unique<PersistentTerminalWindow>(
            QStringLiteral("Persistent Terminal 0A1B2C3D"), session, [this] { ++forgotten; });
        session->start([](const auto&) {});
        window->show();
    }
    // The transport's callbacks run on its queue in the application; here on the test thread.
    void ready() { transport->onReady(); window->model()->handle({TermSession::DaemonTerminalSurfaceSession::Event::Ready{}}); }

    std::shared_ptr<Ombry::Testing::ScriptedDaemonTransport> transport;
    std::unique_ptr<PersistentTerminalWindow> window;
    int forgotten = 0;
};

TEST_F(PersistentTerminalWindowDisplayTest, ShowsItsStatusAndTogglesAlwaysOnTop) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Persistent Terminal 0A1B2C3D"));
    EXPECT_EQ(window->minimumSize(), PersistentTerminalWindow::minimumContentSize);
    EXPECT_EQ(window->status(), QString::fromUtf8(State::connectingText));
    ready();
    EXPECT_EQ(window->status(), QString::fromUtf8(State::readyText));
    EXPECT_EQ(window->validate("toggleAlwaysOnTop:").checked, false);
    window->perform("toggleAlwaysOnTop:", 0);
    EXPECT_TRUE(window->alwaysOnTop());
    EXPECT_EQ(window->validate("toggleAlwaysOnTop:").checked, true);
    EXPECT_TRUE(spinUntil([&] { return window->isVisible(); }));
    window->perform("toggleAlwaysOnTop:", 0);
    EXPECT_FALSE(window->alwaysOnTop());
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(window.get()), "persistent-terminal-window");
}

// Close Pane detaches like the close button; the window goes once the daemon confirms.
TEST_F(PersistentTerminalWindowDisplayTest, ClosePaneDetachesAndClosesOnConfirmation) {
    ready();
    window->perform("closePane:", 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->status(), QString::fromUtf8(State::detachingText));
    EXPECT_TRUE(transport->terminated);
    window->model()->handle({TermSession::DaemonTerminalSurfaceSession::Event::AttachmentClosed{}});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(forgotten, 1);
}

// Nothing is pasted before the session is ready; an image is never pasted.
TEST_F(PersistentTerminalWindowDisplayTest, PastesWaitForTheSessionAndRefuseImages) {
    QApplication::clipboard()->setText(QStringLiteral("echo early"));
    window->perform("paste:", 0);
    EXPECT_EQ(transport->written, "");
    ready();
    auto* data = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
    window->perform("paste:", 0);
    EXPECT_EQ(transport->written, "");
    QApplication::clipboard()->setText(QStringLiteral("echo ready"));
    window->perform("paste:", 0);
    EXPECT_NE(transport->written.find("echo ready"), std::string::npos) << transport->written;
}

}  // namespace
