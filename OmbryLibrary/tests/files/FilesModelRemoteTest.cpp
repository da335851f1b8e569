// The Files model over a remote pane's plan through the loopback sshd: "." resolved to the home
// folder without a second listing, one SFTP connection for two panes of one plan and a new one
// after it ended, git badges over the plan's runner, and close() closing the clients.
#include <gtest/gtest.h>
#include <pwd.h>

#include <atomic>

#include "OmbryLibrary/tests/files/FilesModelSupport.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Location = FilesModel::Location;

struct RemoteFiles {
    FilesModel::Dependencies dependencies() {
        FilesModel::Dependencies made;
        made.connect = [this](const SSHLaunchPlan& plan) {
            ++connections;
            return connectLoopback(plan, server);
        };
        return made;
    }
    FilesPane pane(std::optional<std::string> path = {}) const {
        FilesPane made = localPane("/");
        made.remote = SSHTarget::fromPlan(plan);
        made.trackerPath = std::move(path);
        return made;
    }

    LoopbackSSHD server{{}, {std::string("Subsystem sftp ") + sftpServer}};
    SSHLaunchPlan plan = directPlan(server);
    std::atomic<int> connections = 0;
};

TEST(FilesModelRemoteTest, FollowsARemotePaneOverOneConnectionPerPlan) {
    RemoteFiles remote;
    const auto home = std::filesystem::canonical(remote.server.remoteHome());
    makeRepository(home);
    std::filesystem::create_directory(home / "folder");
    FilesModelHarness harness(remote.dependencies());
    auto& model = *harness.model;

    model.follow(remote.pane(home.string()));
    ASSERT_TRUE(harness.settles());
    ASSERT_FALSE(model.error()) << *model.error();
    EXPECT_EQ(model.location(), Location::remote(remote.plan, home.string()));
    const auto names = harness.names();
    EXPECT_EQ(names.front(), ".git");
    EXPECT_EQ(names[1], "folder");
    EXPECT_TRUE(model.rows()[1].isDirectory);
    EXPECT_EQ(model.rows()[1].path, (home / "folder").string());
    ASSERT_TRUE(harness.main.drainUntil([&] { return model.badges().size() == 2; }));
    EXPECT_EQ(model.badges().at("kept"), GitBadge::modified);
    EXPECT_EQ(model.title(), remote.plan.label + ":" + home.string());

    // A pane that reported no folder is listed at "." and shows the absolute folder the server
    // starts in (the user's own home), without a second listing.
    model.follow(remote.pane());
    ASSERT_TRUE(harness.settles());
    ASSERT_FALSE(model.error()) << *model.error();
    const passwd* user = ::getpwuid(::geteuid());
    EXPECT_EQ(model.location(),
              Location::remote(remote.plan, std::filesystem::canonical(user->pw_dir).string()));
    EXPECT_FALSE(model.loading());

    // A second pane of the same plan in another folder shares the connection.
    model.follow(remote.pane((home / "folder").string()));
    ASSERT_TRUE(harness.settles());
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(remote.connections, 1);
    EXPECT_EQ(model.backends().size(), 1u);

    // After the connection ended, the next listing connects again.
    model.backends().begin()->second->client()->close();
    model.reload(false);
    ASSERT_TRUE(harness.settles());
    EXPECT_FALSE(model.error());
    EXPECT_EQ(remote.connections, 2);

    const auto client = model.backends().begin()->second->client();
    model.openEnclosingFolder();  // a listing still running when the model closes
    model.close();
    EXPECT_TRUE(client->isClosed());
    EXPECT_TRUE(model.backends().empty());
    harness.main.drainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(model.location(), Location::unavailable("Open a terminal tab."));
    EXPECT_TRUE(model.rows().empty());
}

TEST(FilesModelRemoteTest, TwoListingsConnectingAtOnceKeepOneBackend) {
    RemoteFiles remote;
    FilesModelHarness harness(remote.dependencies());
    int ready = 0;
    std::vector<FilesModel::Backend> got;
    for (int call = 0; call < 2; ++call)
        harness.model->backend(remote.plan, [&](FilesModel::Backend backend, std::exception_ptr) {
            ++ready;
            got.push_back(backend);
        });
    ASSERT_TRUE(harness.main.drainUntil([&] { return ready == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(harness.model->backends().size(), 1u);
    EXPECT_FALSE(got[0]->client()->isClosed());
}

}  // namespace
}  // namespace OmbryLibrary
