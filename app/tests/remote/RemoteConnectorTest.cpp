// The remote connector against the loopback sshd, offscreen: a saved host opens as a remote pane
// in a new tab, a new window and a split to the right, recording the connection even when the
// pane then fails; plan failures give their alerts and record nothing; saved-layout host panes;
// and the typed-ssh environment of local shells, read with env in a real bash.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"
#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorSessionServices.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/RemoteBootstrap.h"
#include "app/remote/RemoteConnector.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/LoopbackRemotePane.h"
#include "app/tests/support/RemotePaneEffects.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/WindowRemoteConnector.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::LoopbackSSHD;
using Ombry::Testing::spinUntil;
using OmbryLibrary::HostProfile;
using OmbryLibrary::HostProfileStore;
using OmbryLibrary::SSHLaunchPlan;
using Placement = RemoteConnector::Placement;

namespace {

// Builds the informative text expected in an alert from validation messages, with one space
// between them; an empty list gives an empty string.
QString joined(const std::vector<std::string>& messages) {
    QStringList parts;
    for (const auto& message : messages) parts << QString::fromStdString(message);
    return parts.join(' ');
}

struct Alert {
    QString message, informative;
};

// Adds a loopback sshd to the engine window, and a connector whose seams the test controls:
// resolution finds nothing, ssh runs through the server's wrapper and alerts are stored. Members
// are destroyed in reverse order, so the connector goes before the pane effects and the server it
// uses.
struct RemoteConnectorTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // The panes the connector opens reconnect as the application's do.
        Ombry::Testing::useEnginePanes(remotePanes.effects);
        // Taken by reference, so the assignments below change the connector itself; a copy would
        // leave its own seams in place.
        auto& seams = app.connector.seams();
        seams.resolve = [this](const std::string&, std::optional<std::int64_t>,
                               std::function<void(RemoteConnector::Seams::Resolved)> done) {
            ++resolutions;
            // The answer goes through the event queue and not out of the call itself, so a test
            // has to spin the event loop before an open can go on.
            QMetaObject::invokeMethod(
                qApp, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        };
        seams.sshProgram = server.sshWrapper();
        seams.home = server.folder().string();
        seams.alert = [this](const QString& message, const QString& informative) {
            alerts.push_back({message, informative});
        };
    }
    void TearDown() override {
        // Windows opened by the test close before the base fixture is torn down, and the server's
        // shared connections are stopped last, when no pane of the test needs them.
        for (auto* other : Ombry::Testing::allTerminalWindows())
            if (other != window) other->close();
        // The agent choice lives in the shared defaults, so without the removal a corsalis or
        // custom setting would reach the next test.
        AppDefaults::shared().remove(OmbryLibrary::SSHAgentSetting::sourceKey);
        AppDefaults::shared().remove(OmbryLibrary::SSHAgentSetting::pathKey);
        EngineWindowFixture::TearDown();
        Ombry::Testing::stopSharedConnections(server);
    }

    // The remote shell of the pane writes a file in the fixture's remote home.
    bool runsRemotely(PaneView* remotePane, const std::string& name) {
        // The command is typed into the pane, so success needs a working shell on the server and
        // not just a pane that is marked as remote.
        engineSessionOf(remotePane).sendText(Ombry::Testing::touchInRemoteHome(name));
        return Ombry::Testing::remoteFileAppears(server, name);
    }
    // Reloads the shared store before it looks. No value means either that the destination has no
    // profile or that its profile has no recorded connection, so the negative checks hold in both
    // cases.
    std::optional<HostProfile::Date> lastConnected(const std::string& destination) {
        auto& store = HostProfileStore::shared();
        store.reload();
        const auto profile = store.profile(destination);
        return profile ? profile->lastConnected : std::nullopt;
    }
    // Spins until there are more windows than before, then returns one that is not the fixture's,
    // or null if the wait ends without one. The count must be taken ahead of the open. With
    // several other windows the last in the list wins, so callers keep one extra window at a time.
    TerminalWindow* newestWindow(qsizetype before) {
        TerminalWindow* found = nullptr;
        spinUntil([&] {
            const auto windows = Ombry::Testing::allTerminalWindows();
            if (windows.size() <= before) return false;
            for (auto* w : windows)
                if (w != window) found = w;
            return found != nullptr;
        });
        return found;
    }

    LoopbackSSHD server;
    Ombry::Testing::RemotePaneEffects remotePanes;
    Ombry::Testing::WindowRemoteConnector app;
    // Calls of the resolve seam, counted when the question is asked and not when the answer
    // arrives.
    int resolutions = 0;
    std::vector<Alert> alerts;
};

TEST_F(RemoteConnectorTest, OpensASavedHostInANewTabAndANewWindow) {
    const auto profile = Ombry::Testing::loopbackProfile();
    // Each round counts the windows afresh, because newestWindow compares with the number just
    // ahead of the open.
    for (const Placement& placement : {Placement::newTab(window), Placement::newWindow()}) {
        const auto before = Ombry::Testing::allTerminalWindows().size();
        app.connector.open(profile, placement);
        TerminalWindow* opened = newestWindow(before);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->title(), QString(LoopbackSSHD::alias));
        PaneView* remote = opened->content()->focused();
        ASSERT_TRUE(remote->session().remote());
        ASSERT_TRUE(remote->session().remote()->plan);
        EXPECT_EQ(remote->session().remote()->plan->destination, LoopbackSSHD::alias);
        EXPECT_TRUE(runsRemotely(remote, "opened-" + std::to_string(before)));
        opened->close();
        // The closed window has to be gone before the next round counts, or newestWindow would
        // wait for one window too many.
        spinUntil([&] { return Ombry::Testing::allTerminalWindows().size() == before; });
    }
    // One resolution for each of the two placements.
    EXPECT_EQ(resolutions, 2);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(lastConnected(LoopbackSSHD::alias));
}

TEST_F(RemoteConnectorTest, NewTabWithoutAWindowGoesToTheKeyTerminalWindow) {
    const auto before = Ombry::Testing::allTerminalWindows().size();
    // No window is named here, so the connector has to choose one; finding the fixture's window
    // among the new window's tabs shows which it took.
    app.connector.open(Ombry::Testing::loopbackProfile(), Placement::newTab());
    TerminalWindow* opened = newestWindow(before);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->tabbedWindows().contains(window));
}

TEST_F(RemoteConnectorTest, SplitsToTheRightOutOfZoomInHalves) {
    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* left = tab->focused();
    // Zoom is switched on first, so that the null zoomed pane further down shows that the split
    // itself ended it.
    tab->toggleZoom();
    ASSERT_EQ(tab->zoomed(), left);
    app.connector.open(Ombry::Testing::loopbackProfile(), Placement::split(window));
    // Two local panes and the remote one make three.
    ASSERT_TRUE(spinUntil([&] { return tab->panes().size() == 3; }));
    PaneView* remote = tab->focused();
    EXPECT_NE(remote, left);
    EXPECT_EQ(tab->zoomed(), nullptr);
    // The geometry is compared after an explicit layout, so the checks do not depend on when the
    // window would next lay out its panes.
    tab->layoutPanes();
    EXPECT_GT(remote->geometry().left(), left->geometry().left());
    // Equal halves within two pixels; an exact comparison could fail on rounding alone when the
    // width does not divide evenly.
    EXPECT_NEAR(remote->width(), left->width(), 2);
    EXPECT_EQ(remote->geometry().top(), left->geometry().top());
    EXPECT_TRUE(runsRemotely(remote, "split"));
}

TEST_F(RemoteConnectorTest, AFailedSplitOnlyBeepsButTheConnectionIsRecorded) {
    // From here on new pane views fail as if no renderer were available, while planning and
    // recording still work.
    Ombry::Testing::failPaneViews(TabContentView::FailureCase::rendererUnavailable);
    const auto panes = tab->panes();
    app.connector.open(Ombry::Testing::loopbackProfile(), Placement::split(window));
    // With no new pane and no alert, the recorded connection is the sign that the open got
    // through, so the test waits for that.
    ASSERT_TRUE(spinUntil([&] { return lastConnected(LoopbackSSHD::alias).has_value(); }));
    // Work queued behind the recording gets a chance to run before the panes are compared.
    QApplication::processEvents();
    EXPECT_EQ(tab->panes(), panes);
    EXPECT_EQ(tab->focused(), pane);
    // The tab was not zoomed before, and a failed split must not leave it so.
    EXPECT_EQ(tab->zoomed(), nullptr);
    EXPECT_TRUE(alerts.empty());
}

// A resolution that ends after its connector went opens and records nothing, and a target the
// connector had queued is never resolved.
TEST_F(RemoteConnectorTest, NothingOpensOnceTheConnectorIsGone) {
    // Completions kept here are answered by hand, which lets the test choose a moment after the
    // connector's end.
    std::vector<std::function<void(RemoteConnector::Seams::Resolved)>> pending;
    // A copy this time: the resolver that holds its answers must not replace the one of the
    // fixture's connector.
    RemoteConnector::Seams holding = app.connector.seams();
    holding.resolve = [&pending](const std::string&, std::optional<std::int64_t>,
                                 std::function<void(RemoteConnector::Seams::Resolved)> done) {
        pending.push_back(std::move(done));
    };
    HostProfile profile = Ombry::Testing::loopbackProfile();
    // A destination of its own, so a connection recorded for it could not come from the loopback
    // profile used by the other tests.
    profile.destination = "gone.example";
    const auto before = Ombry::Testing::allTerminalWindows().size();
    {
        // The open starts a resolution that stays unanswered, and the connect waits behind it,
        // which is why one completion is pending and not two. The end of this scope destroys the
        // connector with both outstanding.
        Ombry::Testing::WindowRemoteConnector gone(holding);
        gone.connector.open(profile, Placement::newWindow());
        gone.connector.connect(*OmbryLibrary::SSHTarget::fromDestination("queued.example", 22),
                               Placement::newWindow());
    }
    ASSERT_EQ(pending.size(), 1u);
    // This callback has outlived the connector that made it, so it has to notice that and do
    // nothing.
    pending.front()(std::nullopt);
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    // Still one: the end of the first resolution did not start the queued one.
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before);
    EXPECT_FALSE(lastConnected("gone.example"));
    EXPECT_FALSE(lastConnected("queued.example"));
}

TEST_F(RemoteConnectorTest, PlanFailuresAlertAndRecordNothing) {
    // This profile has a display name and its alert title shows that name; the other two have
    // none, so their titles show the destination.
    HostProfile invalid;
    invalid.destination = "invalid.example";
    invalid.displayName = "Invalid Box";
    invalid.port = 0;
    invalid.jumps = {"-oProxyCommand=x"};
    HostProfile mosh;
    mosh.destination = "mosh.example";
    mosh.transport = HostProfile::Transport::mosh;
    HostProfile corsalis;
    corsalis.destination = "corsalis.example";

    struct Case {
        HostProfile profile;
        // Runs just before the row's open. Its changes stay in force for the rows after it, so the
        // order of the table matters.
        std::function<void()> arrange;
        QString message, informative;
    };
    // The text for the invalid profile is taken from validationMessages itself, so new wording
    // there does not break this row.
    const Case cases[] = {
        {invalid, [] {}, "Cannot connect to Invalid Box", joined(invalid.validationMessages())},
        {mosh,
         [this] { app.connector.seams().isExecutable = [](const std::string&) { return false; }; },
         "Cannot connect to mosh.example",
         "Mosh is not installed on this computer (looked in /usr/bin, /usr/local/bin)."},
        {corsalis,
         [this] {
             // The mosh row left a check that finds no program executable; the real one is put
             // back, so that this row fails on the agent and not on a missing program.
             app.connector.seams().isExecutable = SSHLaunchPlan::isExecutableFile;
             AppDefaults::shared().set(OmbryLibrary::SSHAgentSetting::sourceKey,
                                       std::string("corsalis"));
         },
         "Cannot connect to corsalis.example", "The configured Corsalis SSH agent is unavailable."},
    };
    for (const auto& c : cases) {
        alerts.clear();
        c.arrange();
        const auto windows = Ombry::Testing::allTerminalWindows().size();
        app.connector.open(c.profile, Placement::newWindow());
        // An open may first go through the queued resolution, so the alert is waited for and not
        // expected on return.
        ASSERT_TRUE(spinUntil([&] { return !alerts.empty(); })) << c.message.toStdString();
        EXPECT_EQ(alerts.front().message, c.message);
        EXPECT_EQ(alerts.front().informative, c.informative);
        EXPECT_FALSE(lastConnected(c.profile.destination)) << c.profile.destination;
        // The placement asks for a new window, so an unchanged count shows that the plan failed
        // before a window was made.
        EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), windows);
    }
}

TEST_F(RemoteConnectorTest, ATargetConnectsWithItsSavedProfileOrADefaultOne) {
    const auto before = Ombry::Testing::allTerminalWindows().size();
    // The port differs from the default 22, so ssh needs an explicit option for it, which the
    // checks below look for.
    const auto target = *OmbryLibrary::SSHTarget::fromDestination(LoopbackSSHD::alias, 2222);
    app.connector.connect(target, Placement::newWindow());
    TerminalWindow* opened = newestWindow(before);
    ASSERT_NE(opened, nullptr);
    const auto& plan = opened->content()->focused()->session().remote()->plan;
    ASSERT_TRUE(plan);
    // The default profile took the target's port.
    const auto& arguments = plan->arguments;
    const auto port = std::find(arguments.begin(), arguments.end(), "-p");
    ASSERT_NE(port, arguments.end());
    // The option must have a value behind it before the iterator is advanced and read.
    ASSERT_NE(port + 1, arguments.end());
    EXPECT_EQ(*(port + 1), "2222");
    EXPECT_TRUE(plan->autoReconnect);
    EXPECT_TRUE(lastConnected(LoopbackSSHD::alias));
}

TEST_F(RemoteConnectorTest, LayoutHostPanes) {
    auto& store = HostProfileStore::shared();
    HostProfile saved = Ombry::Testing::loopbackProfile();
    saved.destination = "saved.example";
    store.save(saved);
    HostProfile broken;
    broken.destination = "broken.example";
    // Ports end at 65535, so 70000 makes the saved profile invalid while its destination stays
    // usable.
    broken.port = 70000;
    store.save(broken);

    const RemoteBootstrap bootstrap;
    const auto& seams = app.connector.seams();
    // launchTarget is called directly with a bootstrap and the seams; it hands back a description
    // of the launch, so no window or pane is needed here.
    const auto good = RemoteConnector::launchTarget(std::string("saved.example"), bootstrap, seams);
    ASSERT_TRUE(good);
    ASSERT_TRUE(good->plan);
    EXPECT_EQ(good->plan->destination, "saved.example");
    // An invalid saved profile: plain ssh to the destination.
    const auto plain =
        RemoteConnector::launchTarget(std::string("broken.example"), bootstrap, seams);
    ASSERT_TRUE(plain);
    // A missing plan with the host filled in is how the fallback to plain ssh shows.
    EXPECT_FALSE(plain->plan);
    EXPECT_EQ(plain->host, "broken.example");
    // ssh would read a leading dash as an option, so such a destination gives no target at all,
    // not even the plain one.
    EXPECT_FALSE(RemoteConnector::launchTarget(std::string("-oProxyCommand=x"), bootstrap, seams));

    // Set after the calls above, which have to plan without this agent.
    AppDefaults::shared().set(OmbryLibrary::SSHAgentSetting::sourceKey, std::string("corsalis"));
    try {
        // Unlike an invalid saved profile, an unavailable agent is not replaced by plain ssh: the
        // failure reaches the caller as an exception.
        RemoteConnector::launchTarget(std::string("unsaved.example"), bootstrap, seams);
        ADD_FAILURE() << "no failure";
    } catch (const SSHLaunchPlan::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), SSHLaunchPlan::FailureCase::corsalisUnavailable);
    }
}

// Splits each line at its first equals sign, so A=b=c gives A the value b=c. Lines without one are
// skipped, and a repeated name keeps its last value.
std::map<std::string, std::string> environmentFile(const std::filesystem::path& file) {
    std::map<std::string, std::string> variables;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            variables[line.substr(0, equals)] = line.substr(equals + 1);
    return variables;
}

// Local bash panes made with the factory's context: the SSH agent choice of the user defaults
// through the application's session services, and the typed-ssh switches; read with env.
TEST_F(RemoteConnectorTest, LocalShellsGetTheTypedSSHEnvironment) {
    // Only the text of this path is compared; the test starts no agent on it.
    const std::string socket = (server.folder() / "agent.sock").string();
    const EditorServer editor(server.folder() / "editor", EditorServer::defaultRequestTimeout);
    // Panes get this object by address through the context, so it is declared outside the loop and
    // outlives each of them.
    const EditorSessionServices editorServices(editor);
    AppDefaults::shared().set(OmbryLibrary::SSHAgentSetting::sourceKey, std::string("custom"));
    AppDefaults::shared().set(OmbryLibrary::SSHAgentSetting::pathKey, socket);
    struct Case {
        std::optional<bool> wrap, integration;
        std::optional<std::string> helper;
        std::optional<std::string> wrapper;  // expected OMBRY_SSH_WRAPPER
    };
    // The wrapper is expected when wrapping is true, a helper folder is given and integration is
    // not false. An unset integration counts as on, but an unset wrapping counts as off.
    const Case cases[] = {
        {true, std::nullopt, "/opt/ombry/bin", "/opt/ombry/bin/ombry"},
        {true, true, "/opt/ombry/bin", "/opt/ombry/bin/ombry"},
        {true, false, "/opt/ombry/bin", std::nullopt},
        {std::nullopt, true, "/opt/ombry/bin", std::nullopt},
        {false, true, "/opt/ombry/bin", std::nullopt},
        {true, true, std::nullopt, std::nullopt},
    };
    int index = 0;
    for (const auto& c : cases) {
        TermMux::PaneLaunchContext context = Ombry::Testing::engineBashContext();
        // Both variables are planted in each row, so the checks also prove that an inherited value
        // is replaced, or removed when no wrapper is expected.
        context.applicationEnvironment["OMBRY_SSH_WRAPPER"] = "/inherited/ombry";
        context.applicationEnvironment["SSH_AUTH_SOCK"] = "/inherited/agent";
        context.wrapTypedSSHDefault = c.wrap;
        context.remoteShellIntegrationDefault = c.integration;
        context.commandLineToolFolder = c.helper;
        context.services = &editorServices;
        Ombry::Testing::useLaunchedPanes(context);
        auto* shell = TabContentView::open(Ombry::Testing::testTabServices(),
                                           Ombry::Testing::testWorkspace(), {}, {640, 400});
        // A file for each row, so that the wait cannot be satisfied by the output of the row
        // before.
        const auto file = server.folder() / ("env-" + std::to_string(index++));
        // env writes to a .part file that is renamed when complete. Waiting for the final name
        // therefore never reads a half-written environment.
        engineSessionOf(shell->focused())
            .sendText("env > " + file.string() + ".part && mv " + file.string() + ".part " +
                      file.string() + "\r");
        ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(file); }));
        const auto variables = environmentFile(file);
        const auto wrapper = variables.find("OMBRY_SSH_WRAPPER");
        EXPECT_EQ(wrapper == variables.end() ? std::nullopt : std::optional(wrapper->second),
                  c.wrapper)
            << index;
        // The socket from the defaults is expected in each row, whatever the wrapper switches say.
        EXPECT_EQ(variables.count("SSH_AUTH_SOCK") ? variables.at("SSH_AUTH_SOCK") : "", socket);
        // The tab was opened without a window to own it, so it is deleted here, ahead of the next
        // row's pane setup.
        delete shell;
    }
}

}  // namespace

namespace {

// The bootstrap is made once, from the installed integration scripts, however many threads ask
// for it first; every connection gets that one command.
TEST(RemoteConnectorBootstrap, MadeOnceFromTheInstalledScriptsUnderConcurrentFirstUse) {
    const RemoteBootstrap bootstrap;
    // Addresses are kept instead of text, since equal text could also come from separate builds.
    // The vector has its full size from the start, so each thread writes its own element without a
    // lock.
    std::vector<const std::optional<std::string>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, &bootstrap, i] { seen[i] = &bootstrap.command(); });
    // After the joins all slots are written and can be read without a race.
    for (auto& thread : threads) thread.join();
    for (const auto* each : seen) EXPECT_EQ(each, seen.front());
    // The expected command is built separately from the scripts, so the cached one is compared
    // with a fresh result.
    const auto scripts = OmbryLibrary::RemoteShellBootstrap::Scripts::load();
    ASSERT_TRUE(scripts) << "the test build installs the integration scripts";
    EXPECT_EQ(*seen.front(), OmbryLibrary::RemoteShellBootstrap::command(*scripts));
    // Checked apart from the comparison, so that the test cannot pass on a missing command.
    ASSERT_TRUE(seen.front()->has_value());
}

}  // namespace
