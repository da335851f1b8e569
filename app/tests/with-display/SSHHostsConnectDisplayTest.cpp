// The SSH hosts window on a real X server: the loopback sshd's host, saved in a private store,
// is connected with "Connect" through the real remote connector into a new tab of the terminal
// window, whose remote shell then runs a command. The window is kept as a picture.
#include <gtest/gtest.h>

#include <QPushButton>
#include <chrono>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/remote/RemoteConnector.h"
#include "app/remote/SSHHostEditor.h"
#include "app/remote/SSHHostsPanel.h"
#include "app/remote/SSHHostsView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/LoopbackRemotePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/RemotePaneEffects.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/WindowRemoteConnector.h"

using namespace Ombry;
using Ombry::Testing::LoopbackSSHD;
using Ombry::Testing::spinUntil;

namespace {

// Joins a loopback sshd, a private host store and a remote connector to the terminal window of the
// base fixture. SetUp swaps the seams of the connector and the services of the panel's model
// before a test shows the panel. The members depend on their order: the store's file lies in
// `home`, and the panel is built from `remote`, so each is declared after what it uses.
struct SSHHostsConnectDisplayTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // The panes the connector opens reconnect as the application's do.
        Ombry::Testing::useEnginePanes(remotePanes.effects);
        auto& seams = remote.connector.seams();
        seams.resolve = [](const std::string&, std::optional<std::int64_t>,
                           std::function<void(RemoteConnector::Seams::Resolved)> done) {
            // The answer is queued, so `done` runs from the event loop after this call has
            // returned, not inside it.
            QMetaObject::invokeMethod(
                qApp, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        };
        seams.sshProgram = server.sshWrapper();
        seams.home = server.folder().string();
        // An alert from the connector fails the test with its text.
        seams.alert = [](const QString& message, const QString& informative) {
            ADD_FAILURE() << message.toStdString() << " " << informative.toStdString();
        };
        auto& services = panel.model().services();
        services.home = [this] { return home.path.string(); };
        services.store = [this]() -> OmbryLibrary::HostProfileStore& { return store; };
        // Unlike the connector's resolver above, this one drops its completion, so the panel's
        // model never gets a resolution and no test may wait for one.
        services.resolve = [](const std::string&, std::optional<std::int64_t>,
                              std::function<void(SSHHostsModel::Resolution)>) {};
        // Saved before the panel is shown: the test expects the window to open with this host as
        // its draft.
        store.save(Ombry::Testing::loopbackProfile());
    }
    void TearDown() override {
        if (panel.window()) panel.window()->close();
        // The base fixture's own window is left for its TearDown; the shared ssh connections are
        // stopped last, once the tabs using them have been told to close.
        for (auto* other : Ombry::Testing::allTerminalWindows())
            if (other != window) other->close();
        EngineWindowFixture::TearDown();
        Ombry::Testing::stopSharedConnections(server);
    }

    LoopbackSSHD server;
    Ombry::Testing::RemotePaneEffects remotePanes;
    OmbryLibrary::Testing::TemporaryFolder home{"ssh-hosts-display"};
    OmbryLibrary::HostProfileStore store{home.path / "ssh-hosts.json"};
    Ombry::Testing::WindowRemoteConnector remote;
    SSHHostsPanel panel{remote.connector, remote.panes};
};

TEST_F(SSHHostsConnectDisplayTest, ConnectOpensAWorkingRemotePaneInANewTab) {
    panel.show();
    auto* view = panel.window()->findChild<SSHHostsView*>();
    ASSERT_TRUE(spinUntil([&] { return panel.window()->isVisible() && panel.model().draft(); }));
    EXPECT_EQ(panel.model().draft()->destination, LoopbackSSHD::alias);
    // The condition is never true, so this only runs the event loop for 200 ms before the picture
    // is taken.
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(panel.window()), "ssh-hosts-display");
    const auto tabsBefore = window->tabbedWindows().size();
    view->editor()->connectButton()->click();
    // Checked without running the event loop again: the click itself has to hide the window.
    EXPECT_FALSE(panel.window()->isVisible());
    // From here on `remote` is the new pane and hides the fixture's connector member.
    PaneView* remote = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The new tab is a terminal window of its own, which may not have its content or focused
        // pane yet while this polls.
        for (auto* terminal : Ombry::Testing::allTerminalWindows())
            if (terminal->content() && terminal->content()->focused() &&
                terminal->content()->focused()->session().remote())
                remote = terminal->content()->focused();
        return remote != nullptr;
    }));
    EXPECT_GT(window->tabbedWindows().size(), tabsBefore);
    Ombry::Testing::engineSessionOf(remote).sendText(
        Ombry::Testing::touchInRemoteHome("connected"));
    // The file is looked for on the server's side, so a pane that opened without a working shell
    // fails here.
    EXPECT_TRUE(Ombry::Testing::remoteFileAppears(server, "connected"))
        << Ombry::Testing::viewportOf(remote);
    // The connector records the connection in the application's store.
    auto& shared = OmbryLibrary::HostProfileStore::shared();
    // This is not the fixture's `store`, which only the panel's model was given, so it is reloaded
    // before the lookup.
    shared.reload();
    const auto recorded = shared.profile(LoopbackSSHD::alias);
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->lastConnected);
}

}  // namespace
