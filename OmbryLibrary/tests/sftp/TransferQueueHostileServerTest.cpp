// Downloads from a hostile SFTP server (a program of the test speaking SFTP version 3 over
// pipes): a file that never ends, one longer than announced, a size no disk holds, a file of no
// size past the limit, and a full disk, on a small file system of the test's own. Each run ends
// with one sentence, writes nothing outside the chosen folder and keeps no partial file that is
// not a prefix of the announced size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/sftp/TransferFailure.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "OmbryLibrary/sftp/TransferQueue.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/tests/support/TestMainQueue.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Kind = TransferItem::State::Kind;

// Runs downloads through the transfer queue and the SFTP client against a Python server started as
// a child process, then checks the final state, the message and the files left on disk. A small
// struct bundles the item with its queues, starts the run on a given backend and waits until the
// item is finished and its run is gone. The full-disk case needs a mount of its own, so one test
// starts this program again with this setting naming a folder, and the test selected in that child
// mounts a small tmpfs there. Without the setting that child test skips itself.
constexpr const char* fullDiskFolderSetting = "OMBRY_FULL_DISK_FOLDER";
// The system's text for ENOSPC, expected both when the announced size exceeds the free space and
// when the disk fills during the transfer.
constexpr const char* noSpace = "No space left on device";

// Sorted because a directory iterator gives no fixed order. Hidden names are listed too, which
// matters since partial files start with a dot.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The server's script, found from a folder of this program's tests whose path is built in.
std::string hostileServerScript() {
    // Climbs two levels from the built-in folder: "/t/layout/support" would lead to
    // "/t/sftp/support/hostile_sftp_server.py". A trailing slash in the built-in path would use up
    // one of the two steps.
    return (std::filesystem::path(OMBRY_LAYOUT_SUPPORT).parent_path().parent_path() / "sftp" /
            "support" / "hostile_sftp_server.py")
        .string();
}

// The hostile server in one of its modes, behind the real backend; no remote commands.
std::shared_ptr<SFTPTransferBackend> hostileBackend(const std::vector<std::string>& mode) {
    // The interpreter takes the script path first; the words after it reach the script as its own
    // arguments and choose the mode.
    std::vector<std::string> arguments = {hostileServerScript()};
    arguments.insert(arguments.end(), mode.begin(), mode.end());
    auto client = SFTPClient::launch("/usr/bin/python3", arguments, std::nullopt);
    // SFTP opens with an exchange of version messages, so this has to come before the backend
    // sends a request.
    client->handshake();
    // The empty runner is enough because the items in these tests are created with verification
    // off.
    return std::make_shared<SFTPTransferBackend>(std::move(client),
                                                 SFTPTransferBackend::RemoteRunner{});
}

// A backend that runs a step once the run has set its bounds and before bytes move.
class BeforeDownload final : public TransferBackend {
  public:
    BeforeDownload(std::shared_ptr<TransferBackend> inner, std::function<void()> step)
        : inner_(std::move(inner)), step_(std::move(step)) {}
    std::optional<std::uint64_t> remoteSize(const std::string& path) override {
        return inner_->remoteSize(path);
    }
    bool remoteExists(const std::string& path) override { return inner_->remoteExists(path); }
    void download(const std::string& remotePath, const std::string& localPath, std::uint64_t offset,
                  const Progress& progress, const ShouldStop& shouldStop,
                  std::uint64_t maxSize) override {
        // Runs on the thread that performs the download and before the inner call, so whatever the
        // step captures by reference must live until the run has ended.
        step_();
        inner_->download(remotePath, localPath, offset, progress, shouldStop, maxSize);
    }
    void upload(const std::string& localPath, const std::string& remotePath,
                const Progress& progress, const ShouldStop& shouldStop) override {
        inner_->upload(localPath, remotePath, progress, shouldStop);
    }
    void rename(const std::string& from, const std::string& to, bool overwrite) override {
        inner_->rename(from, to, overwrite);
    }
    void remove(const std::string& path) override { inner_->remove(path); }
    std::optional<std::string> remoteChecksum(const std::string& path) override {
        return inner_->remoteChecksum(path);
    }
    ChecksumTool remoteChecksumTool() override { return inner_->remoteChecksumTool(); }

  private:
    std::shared_ptr<TransferBackend> inner_;
    std::function<void()> step_;
};

// A download of "/srv/file" into `chosen`, run to its end through the queue.
struct HostileDownload {
    // The constructor parameter hides the member of the same name, so the item's path is built
    // from the argument. The item has no known size and verification is off, which leaves the
    // server's answers to decide how the run ends.
    explicit HostileDownload(const std::filesystem::path& chosen)
        : chosen(chosen),
          item(VarekAICore::UUID::random(), TransferItem::Direction::download, "/srv/file",
               (chosen / "file").string(), "hostile", std::nullopt, false),
          queue(TransferQueue::make(main.poster())) {}

    TransferItem run(std::shared_ptr<TransferBackend> backend) {
        const auto id = queue->enqueue(item, std::move(backend));
        // Waits for the run to be gone as well as for a finished state, because the callers look
        // at the folder next and a run still active could be changing it. This is a non-fatal
        // check since a fatal one cannot be used in a function that returns a value; after a
        // timeout the item is returned as it stands.
        EXPECT_TRUE(main.drainUntil(
            [&] { return queue->item(id)->state.isFinished() && !queue->hasRun(id); },
            std::chrono::seconds(60)));
        return *queue->item(id);
    }
    std::string partial() const { return TransferNames::partialURL(item); }

    std::filesystem::path chosen;
    TransferItem item;
    // Declared before the queue because the queue is built from its poster. Members are destroyed
    // in reverse order, so this struct gives up its queue first.
    TestMainQueue main;
    std::shared_ptr<TransferQueue> queue;
};

TEST(TransferQueueHostileServerTest, EachHostileFileEndsWithOneSentenceAndNothingOutsideTheFolder) {
    const std::string incomplete =
        "The file size changed during the transfer. Retry to copy the current file.";
    // The limit of 1 << 20 is 1048576 bytes, which the last message prints as 1 MiB. The huge
    // announced size is 2^62, which still fits a signed 64-bit integer, so it can be taken as a
    // valid size and fail on the free space instead.
    const struct {
        const char* name;
        std::vector<std::string> mode;
        std::uint64_t unsizedLimit;
        std::string message;
        bool partialStays;  // holding at most the announced bytes, for a retry
    } cases[] = {
        {"announces 10 bytes and never ends", {"endless", "10"}, 1 << 20, incomplete, true},
        {"sends more than it announced", {"more", "10", "5"}, 1 << 20, incomplete, true},
        {"announces more than the disk holds", {"endless", "4611686018427387904"}, 1 << 20,
         noSpace, false},
        {"gives no size and never ends",
         {"unsized"},
         1 << 20,
         "The host did not give the file's size and sent more than 1 MiB, so the download was "
         "stopped.",
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh root for each case keeps one case's files out of the next one's listing. The
        // download goes into a subfolder, so a file written beside that folder would show up in
        // the root.
        TemporaryFolder root("ombry-hostile");
        const auto chosen = root.path / "chosen";
        std::filesystem::create_directory(chosen);
        HostileDownload download(chosen);
        download.queue->setUnsizedDownloadLimit(testCase.unsizedLimit);

        const auto ended = download.run(hostileBackend(testCase.mode));
        EXPECT_EQ(ended.state.kind, Kind::failed);
        EXPECT_EQ(ended.state.message, testCase.message);
        EXPECT_EQ(namesIn(root.path), std::vector<std::string>{"chosen"});
        EXPECT_FALSE(std::filesystem::exists(chosen / "file"));
        if (testCase.partialStays) {
            // Comparing the whole listing proves that the partial file is there and that nothing
            // else is.
            EXPECT_EQ(namesIn(chosen),
                      std::vector<std::string>{lastPathComponent(download.partial())});
            // Both cases that keep their partial file announce 10 bytes. Extra bytes on disk would
            // make a later resume start past the announced end.
            EXPECT_LE(std::filesystem::file_size(download.partial()), 10u);
        } else {
            EXPECT_TRUE(namesIn(chosen).empty()) << "the partial file is removed";
        }
    }
}

TEST(TransferQueueHostileServerTest, TheUnsizedLimitHasItsNamedDefault) {
    TestMainQueue main;
    EXPECT_EQ(TransferQueue::make(main.poster())->unsizedDownloadLimit(),
              TransferQueue::defaultUnsizedDownloadLimit);
    // Comparing with the constant alone would accept any default; the text pins it to 16 GiB.
    EXPECT_STREQ(TransferFailure::unsizedTooLarge(TransferQueue::defaultUnsizedDownloadLimit).what(),
                 "The host did not give the file's size and sent more than 16 GiB, so the "
                 "download was stopped.");
}

// Makes this process the owner of a mount namespace of its own and mounts a 1 MiB tmpfs at
// the folder; false (with the reason printed) when the system allows no user namespaces.
bool mountSmallFileSystem(const std::string& folder) {
    // Read before the unshare: inside a new user namespace without mappings these calls return the
    // overflow ids instead of the real ones.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The kernel refuses a new user namespace to a process with more than one thread, so this must
    // run before a queue or backend starts threads.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        // The parent test searches the child's output for "no user namespace" to decide on a skip,
        // so the two texts must stay in step.
        std::printf("no user namespace: %s\n", std::strerror(errno));
        return false;
    }
    // An unprivileged process may write its group map only after setgroups is denied. Each
    // temporary stream flushes and closes at the end of its statement, which keeps the writes in
    // this order.
    std::ofstream("/proc/self/setgroups") << "deny";
    // Maps one id: for user 1000 the line is "0 1000 1", so that user appears as root inside the
    // namespace and may mount there.
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    // Makes the existing mounts private first, so the tmpfs mounted next does not spread to
    // another namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        std::printf("no tmpfs: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

TEST(TransferQueueHostileServerTest, InChildFullDisk) {
    const std::string root = OmbryKeychain::Testing::childSetting(fullDiskFolderSetting);
    if (root.empty()) GTEST_SKIP() << "runs as a child of ADiskThatFillsEndsTheDownload";
    ASSERT_TRUE(mountSmallFileSystem(root));
    // Created after the mount, since a folder made earlier would be hidden beneath the tmpfs.
    const auto chosen = std::filesystem::path(root) / "chosen";
    std::filesystem::create_directory(chosen);
    {
        SCOPED_TRACE("a file of no size that never ends meets the free space");
        // The unsized limit keeps its default of 16 GiB here, far above the 1 MiB disk, so the
        // free space runs out first.
        HostileDownload download(chosen);
        const auto ended = download.run(hostileBackend({"unsized"}));
        EXPECT_EQ(ended.state.message, noSpace);
        EXPECT_TRUE(namesIn(chosen).empty()) << "the partial file is removed";
    }
    {
        SCOPED_TRACE("another program fills the disk while the file comes");
        HostileDownload download(chosen);
        const auto filler = std::filesystem::path(root) / "filler";
        // The 768 KiB file fits the empty 1024 KiB disk, so a look at the free space before the
        // download finds enough. The 512 KiB filler then brings the total to 1280 KiB, and the
        // shortage appears only while bytes are being written.
        const auto backend = std::make_shared<BeforeDownload>(
            hostileBackend({"exact", std::to_string(768 * 1024)}),
            [&] { std::ofstream(filler, std::ios::binary) << std::string(512 * 1024, 'f'); });
        const auto ended = download.run(backend);
        EXPECT_EQ(ended.state.message, noSpace);
        EXPECT_TRUE(namesIn(chosen).empty()) << "the partial file is removed";
        // Frees the space and leaves only the chosen folder for the listing below.
        std::filesystem::remove(filler);
    }
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"chosen"});
}

TEST(TransferQueueHostileServerTest, ADiskThatFillsEndsTheDownload) {
    TemporaryFolder root("ombry-full-disk");
    // The mount lives in the child's namespace and goes away with it, so this process does not see
    // the tmpfs and can remove the folder as usual. The test name must match the child test
    // exactly.
    const auto run = OmbryKeychain::Testing::runSelf(
        "TransferQueueHostileServerTest.InChildFullDisk",
        {{fullDiskFolderSetting, root.path.string()}}, false);
    // Comes before the exit status check because the child fails its own assertion when it gets no
    // namespace.
    if (run.output.find("no user namespace") != std::string::npos)
        GTEST_SKIP() << "this system allows no user namespaces: " << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // A skipped test also exits with 0, so the status alone would accept a child that did nothing.
    // The count of one passed test shows that it really ran.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace OmbryLibrary
