// The Files model on this machine: a pane's location and its notices, following, navigation,
// the listing order and bound, hidden rows, stale listings dropped, git badges of a real
// repository, the private preview folder and closing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "OmbryLibrary/process/DescribeError.h"
#include "OmbryLibrary/tests/files/FilesModelSupport.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Location = FilesModel::Location;

// The destination is copied from the label before the label is moved; in the other order it would
// get a moved-from string. The remaining fields keep their defaults.
SSHLaunchPlan planFor(std::string label, SSHLaunchPlan::Transport transport) {
    SSHLaunchPlan plan;
    plan.destination = label;
    plan.label = std::move(label);
    plan.transport = transport;
    return plan;
}

TEST(FilesModelTest, LocationOfAPane) {
    const auto ssh = planFor("box", SSHLaunchPlan::Transport::ssh);
    const auto mosh = planFor("box", SSHLaunchPlan::Transport::mosh);
    const auto target = [](std::optional<SSHLaunchPlan> plan) {
        auto made = SSHTarget::make("box", std::nullopt, std::nullopt);
        made->plan = std::move(plan);
        return made;
    };
    FilesPane remoteAt = localPane("/home/u");
    remoteAt.remote = target(ssh);
    remoteAt.trackerPath = "/srv";
    FilesPane remoteUnreported = remoteAt;
    remoteUnreported.trackerPath.reset();
    FilesPane overMosh = remoteAt;
    overMosh.remote = target(mosh);
    FilesPane planless = localPane("/home/u");
    planless.remote = target(std::nullopt);
    FilesPane typed = localPane("/home/u", "/home/u/src");
    // No remote target is set here, just a tracker host. The pane has a reported folder too, yet
    // the host must win: listing "/home/u/src" would show this machine's files for a shell on
    // another one.
    typed.trackerHost = "far.example";

    // The first two rows fix the order for a local pane: the reported folder "/home/u/src" wins
    // over the launch folder "/home/u", which is the fallback. A remote pane does not fall back to
    // its launch folder; without a tracker path it gives ".".
    const struct {
        FilesPane pane;
        Location location;
    } rows[] = {
        {localPane("/home/u", "/home/u/src"), Location::local("/home/u/src")},
        {localPane("/home/u"), Location::local("/home/u")},
        {remoteAt, Location::remote(ssh, "/srv")},
        {remoteUnreported, Location::remote(ssh, ".")},
        {overMosh, Location::unavailable("Mosh connections cannot carry SFTP. Open the host over "
                                         "SSH to browse its files.")},
        {planless, Location::unavailable(FilesModel::Texts::noPlan)},
        {typed, Location::unavailable(std::string("This pane is on far.example") +
                                      FilesModel::Texts::typedSSHAfter)},
    };
    for (const auto& row : rows) EXPECT_EQ(FilesModel::location(row.pane), row.location);
}

TEST(FilesModelTest, UnavailablePaneShowsItsNoticeAndNoRows) {
    FilesModelHarness harness;
    EXPECT_EQ(harness.model->location(), Location::unavailable("Open a terminal tab."));
    EXPECT_EQ(harness.model->title(), "Files");
    FilesPane planless = localPane("/");
    planless.remote = SSHTarget::make("box", std::nullopt, std::nullopt);
    harness.model->follow(planless);
    EXPECT_EQ(harness.model->error(), FilesModel::Texts::noPlan);
    EXPECT_TRUE(harness.model->rows().empty());
    EXPECT_FALSE(harness.model->loading());
    harness.model->navigate("/tmp");  // nothing while unavailable
    // A navigation that is carried out turns followPane off, so its staying true shows that the
    // call was ignored rather than begun and failed.
    EXPECT_TRUE(harness.model->followPane());
    EXPECT_EQ(harness.model->location().kind, Location::Kind::unavailable);
}

TEST(FilesModelTest, FollowListsOnceNavigateStopsFollowingAndTheOrderIsFoldersFirst) {
    TemporaryFolder folder("ombry-files-local");
    // The names separate this order from a plain one. By bytes "File2" would come before "b", and
    // by letters alone "file10" before "File2"; the expected order ignores case and compares 2
    // with 10 as numbers.
    for (const char* name : {"file10", "File2", ".hidden", "b"}) writeFile(folder.path / name, "x");
    std::filesystem::create_directory(folder.path / "zdir");
    std::filesystem::create_directory(folder.path / "adir");
    // The link's target does not exist, so the listing has to describe the link itself; following
    // it would fail.
    std::filesystem::create_symlink("nowhere", folder.path / "link");

    FilesModel::Dependencies dependencies;
    dependencies.home = folder.path.parent_path().string();
    FilesModelHarness harness(dependencies);
    auto& model = *harness.model;
    const auto pane = localPane("/", folder.path.string());
    model.follow(pane);
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(harness.settles());
    EXPECT_EQ(harness.names(), (std::vector<std::string>{"adir", "zdir", ".hidden", "b", "File2",
                                                         "file10", "link"}));
    EXPECT_EQ(model.title(), "~/" + folder.path.filename().string());
    const auto& link = model.rows().back();
    EXPECT_TRUE(link.isSymlink);
    EXPECT_FALSE(link.isDirectory);
    EXPECT_EQ(link.path, (folder.path / "link").string());
    EXPECT_TRUE(model.rows()[0].isDirectory);
    EXPECT_EQ(model.rows()[3].size, 1u);
    EXPECT_EQ(model.visibleRows().size(), 6u);
    model.setShowHidden(true);
    EXPECT_EQ(model.visibleRows().size(), 7u);

    model.follow(pane);
    EXPECT_FALSE(model.loading()) << "an unchanged pane starts no listing";

    model.navigate((folder.path / "adir").string());
    EXPECT_FALSE(model.followPane());
    ASSERT_TRUE(harness.settles());
    EXPECT_TRUE(model.rows().empty());
    // The pane still reports the first folder, but navigate has switched following off, so this
    // call must leave "adir" shown.
    model.follow(pane);
    EXPECT_EQ(model.location(), Location::local((folder.path / "adir").string()));
    model.openEnclosingFolder();
    EXPECT_EQ(model.location(), Location::local(folder.path.string()));
    model.navigate("/");
    model.openEnclosingFolder();
    EXPECT_EQ(model.location(), Location::local("/"));
}

TEST(FilesModelTest, AMissingFolderGivesItsErrorAndNoRows) {
    FilesModelHarness harness;
    harness.model->follow(localPane("/nonexistent-ombry-folder"));
    ASSERT_TRUE(harness.settles());
    EXPECT_EQ(harness.model->error(), std::generic_category().message(ENOENT));
    EXPECT_TRUE(harness.model->rows().empty());
}

TEST(FilesModelTest, ALocalFolderOfTwentyFiveThousandEntriesGivesTwentyThousandRows) {
    TemporaryFolder folder("ombry-files-many");
    // The count must stay above FileRow::localListingBound, or the check would measure the folder
    // and not the bound. Each stream is a temporary that closes its file at once, so descriptors
    // do not pile up.
    for (int index = 0; index < 25'000; ++index)
        std::ofstream(folder.path / ("entry-" + std::to_string(index)));
    FilesModelHarness harness;
    harness.model->follow(localPane(folder.path.string()));
    ASSERT_TRUE(harness.settles());
    EXPECT_EQ(harness.model->rows().size(), FileRow::localListingBound);
}

TEST(FilesModelTest, GitBadgesOfARealRepository) {
    TemporaryFolder folder("ombry-files-git");
    makeRepository(folder.path);
    FilesModelHarness harness;
    harness.model->follow(localPane(folder.path.string()));
    ASSERT_TRUE(harness.settles());
    // settles() waits for the listing alone, and the badges may arrive later, so they need a wait
    // of their own. The assertion also guards the at() calls below, which throw for a missing
    // name.
    ASSERT_TRUE(harness.main.drainUntil([&] { return harness.model->badges().size() == 2; }));
    EXPECT_EQ(harness.model->badges().at("kept"), GitBadge::modified);
    EXPECT_EQ(harness.model->badges().at("new"), GitBadge::untracked);
}

TEST(FilesModelTest, AStaleListingNeverAppears) {
    // The first listing connects to a host that answers only after the second has applied.
    std::atomic<bool> release = false;
    FilesModel::Dependencies dependencies;
    // This has to run off the test's thread, since it blocks until that thread sets release
    // further down; hence the atomic. The written return type is needed because the body has no
    // return statement and would otherwise deduce void.
    dependencies.connect = [&](const SSHLaunchPlan&) -> SFTPTransferBackend {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw std::runtime_error("late failure");
    };
    FilesModelHarness harness(dependencies);
    auto& model = *harness.model;
    FilesPane remote = localPane("/");
    remote.remote = SSHTarget::make("box", std::nullopt, std::nullopt);
    remote.remote->plan = planFor("box", SSHLaunchPlan::Transport::ssh);
    model.follow(remote);
    TemporaryFolder folder("ombry-files-second");
    writeFile(folder.path / "second", "x");
    model.follow(localPane(folder.path.string()));
    // Returns once the second listing is applied, while the first still waits in connect. Setting
    // release before this could let the failure arrive early, and the late case would go untested.
    ASSERT_TRUE(harness.settles());
    release = true;
    // The predicate is never true, so this drains the queue for the whole 300 ms and gives the
    // late failure time to arrive. Without it the checks below could pass before the stale result
    // was handled.
    harness.main.drainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(harness.names(), std::vector<std::string>{"second"});
    EXPECT_FALSE(model.error()) << *model.error();
    EXPECT_FALSE(model.loading());
}

TEST(FilesModelTest, AConnectionThatCompletesAfterCloseIsClosedNotKept) {
    std::atomic<bool> release = false;
    FakeSFTPServer server;
    FilesModel::Dependencies dependencies;
    dependencies.connect = [&](const SSHLaunchPlan&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return SFTPTransferBackend(server.client, {});
    };
    FilesModelHarness harness(dependencies);
    std::optional<std::string> failure;
    // The connect function succeeds, yet the callback must get a null backend and an error,
    // because the model is closed in between.
    harness.model->backend(planFor("box", SSHLaunchPlan::Transport::ssh),
                           [&](FilesModel::Backend backend, std::exception_ptr error) {
                               EXPECT_FALSE(backend);
                               failure = describeError(error);
                           });
    // close() comes before release, so the connection can complete only on a closed model. The
    // callback is still owed and arrives through the drained queue.
    harness.model->close();
    release = true;
    ASSERT_TRUE(harness.main.drainUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure, describeError(SFTP::Failure::closed()));
    EXPECT_TRUE(server.client->isClosed());
    EXPECT_TRUE(harness.model->backends().empty());
}

TEST(FilesModelTest, ThePreviewFolderIsPrivateAndCloseRemovesIt) {
    FilesModelHarness harness;
    // A copy is taken because the path is still needed after close() to check that the folder is
    // gone.
    const auto folder = harness.model->cacheDirectory();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), harness.cache.path);
    EXPECT_TRUE(folder->filename().string().starts_with("ombry-files-"));
    struct stat status {};
    // lstat does not follow a link, so the mode and owner belong to the entry itself. The mask
    // 0777 drops the file type bits: a folder's 040700 becomes 0700.
    ASSERT_EQ(::lstat(folder->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    harness.model->close();
    EXPECT_FALSE(std::filesystem::exists(*folder));
    EXPECT_EQ(harness.model->location(), Location::unavailable("Open a terminal tab."));

    // Where no private folder can be made there is none, and previews refuse.
    FilesModelHarness refused;
    // With a regular file as the parent, no folder can be created below it, even by root, whom
    // missing permissions would not stop.
    const auto unusable = refused.cache.path / "file";
    writeFile(unusable, "x");
    FilesModel::Dependencies dependencies;
    dependencies.mainQueue = refused.main.poster();
    dependencies.cacheParent = unusable;
    auto model = FilesModel::make(dependencies);
    EXPECT_FALSE(model->cacheDirectory());
}

}  // namespace
}  // namespace OmbryLibrary
