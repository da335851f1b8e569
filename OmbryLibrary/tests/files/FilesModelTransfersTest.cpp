// The Files model's remote actions with sftp-server behind it, and once through the loopback
// sshd: downloads of a mixed selection (folders and names unsafe here skipped), preview copies
// within the preview limit, uploads by path with the refresh of the shown folder, the transfer
// items mirrored from the queue, and close() removing the preview copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include "OmbryLibrary/tests/files/FilesModelSupport.h"
#include "OmbryLibrary/tests/files/ServedFiles.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Location = FilesModel::Location;
namespace fs = std::filesystem;
using Kind = TransferItem::State::Kind;

struct RemoteActions {
    RemoteActions() : local("ombry-files-local"), harness(dependencies()) {
        fs::create_directory(local.path / "Downloads");
    }
    FilesModel::Dependencies dependencies() {
        FilesModel::Dependencies made;
        made.connect = served.connect();
        made.openFile = [this](const std::string& path) { opened.push_back(path); };
        // hasDownloads is read at the call, not when the model is made, so a test can switch the
        // folder off after construction.
        made.downloadsFolder = [this] {
            return hasDownloads ? std::optional((local.path / "Downloads").string()) : std::nullopt;
        };
        return made;
    }
    // A fatal assertion in here returns from show() alone; the calling test runs on after it.
    void show(const std::string& name = "") {
        FilesPane pane = localPane("/");
        pane.remote = SSHTarget::fromPlan(served.plan);
        pane.trackerPath = served.location(name).path;
        harness.model->follow(pane);
        ASSERT_TRUE(harness.settles());
        ASSERT_FALSE(harness.model->error()) << *harness.model->error();
    }
    // Gives a copy, so a test can keep a row after its file has gone. A missing name records a
    // failure and gives an empty row.
    FileRow row(const std::string& name) const {
        for (const auto& row : harness.model->rows())
            if (row.name == name) return row;
        ADD_FAILURE() << "no row " << name;
        return {};
    }
    bool transfersFinish() {
        return harness.main.drainUntil([&] { return allFinished(harness.model->transferItems()); },
                                       std::chrono::seconds(60));
    }
    // The outer optional tells whether the callback has run; the inner one holds its answer, where
    // nullopt means no preview. After a timeout the result is nullopt as well, but the expectation
    // has then already recorded the failure.
    std::optional<std::string> preview(const FileRow& row) {
        std::optional<std::optional<std::string>> result;
        harness.model->previewURL(row, [&](std::optional<std::string> path) { result = path; });
        EXPECT_TRUE(harness.main.drainUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }

    ServedFiles served;
    TemporaryFolder local;
    bool hasDownloads = true;
    std::vector<std::string> opened;
    // Declared last because its initializer calls dependencies(), whose closures keep this. What
    // they use is built before it, and it is destroyed first, closing the model while the served
    // files and local folders are still there.
    FilesModelHarness harness;
};

TEST(FilesModelTransfersTest, DownloadsTheFilesOfAMixedSelectionIntoDownloads) {
    RemoteActions actions;
    writeFile(actions.served.path("one.txt"), "one");
    writeFile(actions.served.path("two.bin"), patternBytes(100'000));
    writeFile(actions.served.path("folder/inside"), "x");
    writeFile(actions.served.path("bell\x07name"), "control");
    writeFile(actions.served.path("bad\xff"
                                  "name"),
              "not utf-8");
    actions.show();
    auto& model = *actions.harness.model;
    ASSERT_EQ(model.rows().size(), 5u);

    // Five rows go in: two plain files, a folder, a name with a control character and one that is
    // not UTF-8. Just the first two are queued, and at once, since the list is read without
    // draining.
    model.download(model.rows());
    ASSERT_EQ(model.transferItems().size(), 2u);
    EXPECT_EQ(model.transferItems()[0].displayName(), "one.txt");
    EXPECT_EQ(model.transferItems()[0].host, actions.served.plan.label);
    ASSERT_TRUE(actions.transfersFinish());
    for (const auto& item : model.transferItems())
        EXPECT_EQ(item.state.kind, Kind::done) << item.state.message;
    const auto downloads = actions.local.path / "Downloads";
    EXPECT_EQ(contentsOf(downloads / "one.txt"), "one");
    EXPECT_EQ(contentsOf(downloads / "two.bin"), patternBytes(100'000));
    // Counting the folder's entries shows that the skipped rows left nothing there under some
    // other name, and that no partial file stayed beside the two copies.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(downloads)) ++entries;
    EXPECT_EQ(entries, 2u);
    // The transfers reused the connection the listing opened.
    EXPECT_EQ(actions.served.connections, 1);

    // A second download of the same file keeps both.
    model.download({actions.row("one.txt")});
    ASSERT_TRUE(actions.transfersFinish());
    // Finished items stay in the list, so the new one is at the back. The number goes before the
    // extension: "one.txt" becomes "one 2.txt".
    EXPECT_EQ(model.transferItems().back().displayName(), "one 2.txt");
    model.transfers().clearFinished();
    // The items mirror those of the transfer queue, so the clearing is waited for rather than
    // checked at once.
    ASSERT_TRUE(actions.harness.main.drainUntil([&] { return model.transferItems().empty(); }));
}

TEST(FilesModelTransfersTest, WithoutADownloadsFolderNothingIsQueued) {
    RemoteActions actions;
    actions.hasDownloads = false;
    writeFile(actions.served.path("one.txt"), "one");
    actions.show();
    actions.harness.model->download(actions.harness.model->rows());
    EXPECT_TRUE(actions.harness.model->transferItems().empty());
    EXPECT_EQ(actions.harness.model->error(), "There is no Downloads folder to save to.");
}

TEST(FilesModelTransfersTest, PreviewsCopyRemoteFilesWithinTheLimit) {
    RemoteActions actions;
    writeFile(actions.served.path("notes.txt"), "notes");
    writeFile(actions.served.path("huge.iso"), "");
    // The file is created empty first because resize_file needs an existing one. Its 300,000,000
    // bytes exist as a size alone, so the limit is tested without writing them.
    fs::resize_file(actions.served.path("huge.iso"), 300'000'000);  // sparse
    writeFile(actions.served.path("gone.txt"), "soon gone");
    writeFile(actions.served.path("esc\x1b[2Jname"), "escape");
    actions.show();
    auto& model = *actions.harness.model;

    const auto first = actions.preview(actions.row("notes.txt"));
    const auto second = actions.preview(actions.row("notes.txt"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(fs::path(*first).parent_path(), *model.cacheDirectory());
    const auto name = fs::path(*first).filename().string();
    // Eight characters and a dash stand before "notes.txt", which has nine: 8 + 1 + 9 = 18. That
    // prefix is what tells two copies of one name apart.
    EXPECT_EQ(name.size(), 8 + 1 + 9u);
    EXPECT_TRUE(name.ends_with("-notes.txt"));
    EXPECT_EQ(contentsOf(*first), "notes");

    // A name that is unsafe here never names a local file.
    EXPECT_EQ(actions.preview(actions.row("esc\x1b[2Jname")), std::nullopt);
    EXPECT_FALSE(model.error());

    EXPECT_EQ(actions.preview(actions.row("huge.iso")), std::nullopt);
    EXPECT_EQ(model.error(), "huge.iso is too large to preview.");

    // A failed copy leaves no file behind and reports the server's error.
    const auto gone = actions.row("gone.txt");
    fs::remove(actions.served.path("gone.txt"));
    EXPECT_EQ(actions.preview(gone), std::nullopt);
    ASSERT_TRUE(model.error());
    // The error for "huge.iso" was still set, so a present error alone proves nothing; it must
    // have been replaced.
    EXPECT_NE(*model.error(), "huge.iso is too large to preview.");
    // The two copies are those of "notes.txt". The unsafe name, the oversized file and the failed
    // copy must add none.
    std::size_t copies = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(*model.cacheDirectory()))
        ++copies;
    EXPECT_EQ(copies, 2u);

    // Opening a remote file opens its preview copy.
    model.open(actions.row("notes.txt"));
    ASSERT_TRUE(actions.harness.main.drainUntil([&] { return !actions.opened.empty(); }));
    EXPECT_TRUE(actions.opened[0].ends_with("-notes.txt"));

    const auto cache = *model.cacheDirectory();
    model.close();
    EXPECT_FALSE(fs::exists(cache));
}

TEST(FilesModelTransfersTest, UploadsFilesAndRefreshesTheShownFolder) {
    RemoteActions actions;
    fs::create_directories(actions.served.path("in"));
    writeFile(actions.served.path("in/kept.txt"), "kept");
    writeFile(actions.local.path / "up.txt", "up");
    fs::create_directory(actions.local.path / "a-folder");
    actions.show("in");
    auto& model = *actions.harness.model;
    // The selection holds full remote paths, not row indexes, so it can outlast the refresh that
    // replaces the rows, as checked further down.
    model.setSelection({actions.served.path("in/kept.txt")});

    // A folder is skipped (told by lstat, with or without a trailing slash).
    model.upload(
        {(actions.local.path / "up.txt").string(), (actions.local.path / "a-folder").string(),
         (actions.local.path / "a-folder").string() + "/"},
        model.location());
    ASSERT_EQ(model.transferItems().size(), 1u);
    EXPECT_EQ(model.transferItems()[0].remotePath, actions.served.path("in/up.txt"));
    ASSERT_TRUE(actions.transfersFinish());
    EXPECT_EQ(model.transferItems()[0].state.kind, Kind::done);
    // The transfer's end and the refreshed listing are separate events, so the second row,
    // "up.txt" beside "kept.txt", needs its own wait.
    ASSERT_TRUE(actions.harness.main.drainUntil([&] { return model.rows().size() == 2; }));
    EXPECT_EQ(model.selection(), std::set<std::string>{actions.served.path("in/kept.txt")});
    EXPECT_EQ(contentsOf(actions.served.path("in/up.txt")), "up");

    // An upload into another folder of the host refreshes nothing; a second one into the
    // shown folder written another way ("in/../in") does.
    fs::create_directories(actions.served.path("other"));
    model.upload({(actions.local.path / "up.txt").string()}, actions.served.location("other"));
    ASSERT_TRUE(actions.transfersFinish());
    EXPECT_EQ(model.rows().size(), 2u);
    model.upload({(actions.local.path / "up.txt").string()}, actions.served.location("in/../in"));
    ASSERT_TRUE(actions.transfersFinish());
    // The folder already holds "up.txt", so this upload is stored as "up 2.txt" and the rows go
    // from two to three once the refresh is applied.
    ASSERT_TRUE(actions.harness.main.drainUntil([&] { return model.rows().size() == 3; }));
    EXPECT_TRUE(fs::exists(actions.served.path("in/up 2.txt")));
}

TEST(FilesModelTransfersTest, DownloadsThroughTheLoopbackSSHD) {
    LoopbackSSHD server{{}, {std::string("Subsystem sftp ") + sftpServer}};
    const auto plan = directPlan(server);
    const auto home = fs::canonical(server.remoteHome());
    writeFile(home / "far.txt", "far away");
    TemporaryFolder downloads("ombry-files-downloads");
    FilesModel::Dependencies dependencies;
    dependencies.connect = [&](const SSHLaunchPlan& plan) { return connectLoopback(plan, server); };
    FilesModelHarness harness(std::move(dependencies));
    auto& model = *harness.model;
    FilesPane pane = localPane("/");
    pane.remote = SSHTarget::fromPlan(plan);
    pane.trackerPath = home.string();
    model.follow(pane);
    ASSERT_TRUE(harness.settles());
    ASSERT_EQ(model.rows().size(), 1u);

    // The target folder is passed explicitly, so this test needs no downloadsFolder dependency.
    model.download(model.rows(), downloads.path.string());
    // at(0) throws when nothing was queued, so a skipped download fails here instead of reading
    // past the end. Finished does not mean done, so the kind is checked afterwards.
    ASSERT_TRUE(harness.main.drainUntil(
        [&] { return model.transferItems().at(0).state.isFinished(); }, std::chrono::seconds(60)));
    const auto& item = model.transferItems().at(0);
    EXPECT_EQ(item.state.kind, Kind::done) << item.state.message;
    EXPECT_EQ(contentsOf(downloads.path / "far.txt"), "far away");
    // Through ssh the host's checksum tool verified the copy.
    EXPECT_TRUE(item.checksum);
}

}  // namespace
}  // namespace OmbryLibrary
