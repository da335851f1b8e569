// The transfer queue end to end through the loopback sshd with Debian's sftp-server: the three
// conflict policies both ways, a download resumed with verify, a file that grows during its
// download, a checksum mismatch, a host without a checksum tool, and a cancelled download's
// partial file removed by clear.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "OmbryLibrary/sftp/SFTPChild.h"
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "OmbryLibrary/sftp/TransferQueue.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/tests/sftp/FakeTransferBackend.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"
#include "OmbryLibrary/tests/sftp/TransferGate.h"
#include "OmbryLibrary/tests/support/TestMainQueue.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Direction = TransferItem::Direction;
using Kind = TransferItem::State::Kind;

// The real backend with the test's hooks: the offsets asked for, a step after each size query,
// and a gate on the first progress report.
class ObservedBackend final : public TransferBackend {
  public:
    explicit ObservedBackend(std::shared_ptr<TransferBackend> inner) : inner_(std::move(inner)) {}

    // The gate starts open, so transfers run straight through unless a test closes it before it
    // enqueues.
    TransferGate gate;
    // Called without a lock on the thread that asks for the size, so a test must set it before it
    // enqueues.
    std::function<void(const std::string&)> afterRemoteSize;
    std::vector<std::uint64_t> offsets() {
        // Transfers append from their own thread while the test reads, so the list is copied under
        // the lock.
        const std::lock_guard lock(mutex_);
        return offsets_;
    }

    std::optional<std::uint64_t> remoteSize(const std::string& path) override {
        // The size is taken before the hook runs. A hook that changes the file therefore leaves
        // the caller with the old size.
        const auto size = inner_->remoteSize(path);
        if (afterRemoteSize) afterRemoteSize(path);
        return size;
    }
    bool remoteExists(const std::string& path) override { return inner_->remoteExists(path); }
    void download(const std::string& remotePath, const std::string& localPath, std::uint64_t offset,
                  const Progress& progress, const ShouldStop& shouldStop,
                  std::uint64_t maxSize) override {
        {
            // The inner block releases the lock before the long inner call; otherwise offsets()
            // would block until the download ended.
            const std::lock_guard lock(mutex_);
            offsets_.push_back(offset);
        }
        // Each call gets its own first-report flag, so a resumed download can be held again. The
        // callable refers to the gate inside this object, which must outlive the transfer. The
        // stop check goes to both the gate and the inner backend, so a held transfer can be
        // cancelled too.
        inner_->download(remotePath, localPath, offset, gate.holding(progress, shouldStop),
                         shouldStop, maxSize);
    }
    void upload(const std::string& localPath, const std::string& remotePath,
                const Progress& progress, const ShouldStop& shouldStop) override {
        inner_->upload(localPath, remotePath, gate.holding(progress, shouldStop), shouldStop);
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
    std::mutex mutex_;
    std::vector<std::uint64_t> offsets_;
};

// Sets up one sshd, one SFTP connection and one queue for each test. The server runs on this
// machine, so the tests prepare and inspect "remote" files directly through the file system, while
// the transfers themselves travel over the connection.
class TransferQueueLiveTest : public ::testing::Test {
  protected:
    // The environment argument lets a derived fixture change what commands on the host can find,
    // such as its PATH.
    explicit TransferQueueLiveTest(std::vector<std::string> remoteEnvironment = {})
        : server(remoteEnvironment, {std::string("Subsystem sftp ") + sftpServer}),
          local("ombry-queue-live") {
        plan = directPlan(server);
        const auto environment = loopbackEnvironment(server);
        client = SFTPClient::connect(plan, environment, server.sshWrapper());
        // Checksum commands go through this runner and not through the SFTP client. It is kept as
        // a member so that a test can wrap it and replace some of its answers.
        runner = SFTPTransferBackend::remoteRunner(plan, environment, server.sshWrapper());
        backend = std::make_shared<ObservedBackend>(
            std::make_shared<SFTPTransferBackend>(client, runner));
        queue = TransferQueue::make(main.poster());
    }
    ~TransferQueueLiveTest() override {
        // The order matters. A run still held at a closed gate would not end, so the gate opens
        // first; then the main queue is drained until no item has a run; only then is the
        // connection closed, so no transfer loses it midway.
        backend->gate.open();
        main.drainUntil([&] {
            for (const auto& each : queue->items())
                if (queue->hasRun(each.id)) return false;
            return true;
        });
        client->close();
    }

    std::string remote(const std::string& name) const {
        return (server.remoteHome() / name).string();
    }
    std::string here(const std::string& name) const { return (local.path / name).string(); }
    // The size is left unknown, so it has to come from the host or the local file during the run.
    // Verification is on unless a test turns it off.
    TransferItem item(Direction direction, const std::string& name, bool verify = true) const {
        return TransferItem(VarekAICore::UUID::random(), direction, remote(name), here(name),
                            LoopbackSSHD::alias, std::nullopt, verify);
    }
    Kind kindOf(const VarekAICore::UUID& id) const { return queue->item(id)->state.kind; }
    // Returns only after the run is gone, not just when the state is final, because the tests then
    // check files the run may still be renaming or removing.
    TransferItem settled(const VarekAICore::UUID& id) {
        EXPECT_TRUE(main.drainUntil(
            [&] { return queue->item(id)->state.isFinished() && !queue->hasRun(id); },
            std::chrono::seconds(60)));
        return *queue->item(id);
    }
    // Partial names start with ".ombry-", so an empty result means that no partial file is left
    // directly in the folder. Subfolders are not searched.
    std::vector<std::string> leftovers(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".ombry-"))
                names.push_back(entry.path().filename().string());
        return names;
    }

    LoopbackSSHD server;
    TemporaryFolder local;
    SSHLaunchPlan plan;
    std::shared_ptr<SFTPClient> client;
    SFTPTransferBackend::RemoteRunner runner;
    std::shared_ptr<ObservedBackend> backend;
    TestMainQueue main;
    std::shared_ptr<TransferQueue> queue;
};

TEST_F(TransferQueueLiveTest, ConflictPoliciesInBothDirections) {
    const struct {
        TransferConflictPolicy policy;
        const char* published;  // null: skipped
    } rows[] = {{TransferConflictPolicy::keepBoth, "data 2.bin"},
                {TransferConflictPolicy::overwrite, "data.bin"},
                {TransferConflictPolicy::skip, nullptr}};
    // The two contents differ in length and pattern, so a mix-up of the sides cannot pass. Neither
    // length is a multiple of the chunk size, so the last chunk is a short one: 17 bytes here and
    // 3 bytes below.
    const std::string theirs = patternBytes(3 * SFTPClient::chunkSize + 17, 1);
    const std::string mine = patternBytes(2 * SFTPClient::chunkSize + 3, 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.policy)));
        // Empties both sides before each policy. A "data 2.bin" left by the keep-both row would
        // otherwise still be there for the rows that follow.
        for (const auto& folder : {server.remoteHome(), local.path})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                std::filesystem::remove_all(entry.path());
        writeFile(remote("data.bin"), theirs);
        writeFile(here("data.bin"), mine);
        queue->setConflictPolicy(row.policy);

        const auto down = queue->enqueue(item(Direction::download, "data.bin"), backend);
        // The download is settled before the upload is enqueued. With overwrite, the upload must
        // find the local file already replaced, or the expected contents below would depend on
        // timing.
        const auto downloaded = settled(down);
        const auto up = queue->enqueue(item(Direction::upload, "data.bin"), backend);
        const auto uploaded = settled(up);
        if (!row.published) {
            // Both sides already hold "data.bin", so skip ends each transfer as failed with this
            // message and leaves both files as they were.
            EXPECT_EQ(downloaded.state.message, "Skipped: the destination exists.");
            EXPECT_EQ(uploaded.state.message, "Skipped: the destination exists.");
            EXPECT_TRUE(contentsOf(here("data.bin")) == mine);
            EXPECT_TRUE(contentsOf(remote("data.bin")) == theirs);
        } else if (row.policy == TransferConflictPolicy::overwrite) {
            // The download replaced the local file first; the upload then sent it back.
            ASSERT_EQ(downloaded.state.kind, Kind::done) << downloaded.state.message;
            ASSERT_EQ(uploaded.state.kind, Kind::done) << uploaded.state.message;
            EXPECT_TRUE(contentsOf(here("data.bin")) == theirs);
            EXPECT_TRUE(contentsOf(remote("data.bin")) == theirs);
            EXPECT_EQ(uploaded.checksum, sha256Text(theirs));
        } else {
            ASSERT_EQ(downloaded.state.kind, Kind::done) << downloaded.state.message;
            ASSERT_EQ(uploaded.state.kind, Kind::done) << uploaded.state.message;
            EXPECT_EQ(downloaded.finalName, row.published);
            EXPECT_EQ(uploaded.finalName, row.published);
            // A keep-both upload also rewrites the item's remote path, so later code that uses the
            // item refers to the file really published.
            EXPECT_EQ(uploaded.remotePath, remote(row.published));
            EXPECT_TRUE(contentsOf(here(row.published)) == theirs);
            EXPECT_TRUE(contentsOf(remote(row.published)) == mine);
            // The file that caused the conflict must keep its contents; only the numbered name is
            // new.
            EXPECT_TRUE(contentsOf(here("data.bin")) == mine);
            EXPECT_EQ(downloaded.checksum, sha256Text(theirs));
            EXPECT_EQ(uploaded.checksum, sha256Text(mine));
        }
        EXPECT_TRUE(leftovers(local.path).empty());
        EXPECT_TRUE(leftovers(server.remoteHome()).empty());
    }
}

TEST_F(TransferQueueLiveTest, DownloadResumesFromItsPartialFileWithVerify) {
    const std::string bytes = patternBytes(5 * SFTPClient::chunkSize + 11);
    writeFile(remote("big"), bytes);
    const auto download = item(Direction::download, "big");
    // Ends 5 bytes into the third chunk, so resuming is tested from an offset that is not on a
    // chunk boundary.
    const std::size_t kept = 2 * SFTPClient::chunkSize + 5;
    // The partial name is built from the item's id, so the file has to be prepared for the same
    // item that is enqueued.
    writeFile(TransferNames::partialURL(download), bytes.substr(0, kept));
    const auto done = settled(queue->enqueue(download, backend));
    ASSERT_EQ(done.state.kind, Kind::done) << done.state.message;
    // One entry equal to the kept length shows that the download was asked for once and did not
    // start again from 0.
    EXPECT_EQ(backend->offsets(), std::vector<std::uint64_t>{kept});
    EXPECT_TRUE(contentsOf(here("big")) == bytes);
    // The transferred count includes the bytes kept from before, and the checksum covers the whole
    // file, not just the part fetched now.
    EXPECT_EQ(done.transferred, bytes.size());
    EXPECT_EQ(done.checksum, sha256Text(bytes));
}

TEST_F(TransferQueueLiveTest, AFileThatGrowsDuringItsDownloadIsIncompleteAndNotPublished) {
    writeFile(remote("log"), patternBytes(SFTPClient::chunkSize));
    // Each size query adds 8 bytes after the size was read. The first query reports one chunk, and
    // the file is already 8 bytes longer when its download starts.
    backend->afterRemoteSize = [&](const std::string&) {
        std::ofstream(remote("log"), std::ios::app) << "appended";
    };
    // Verification is off, so the failure must come from comparing sizes and not from a checksum.
    const auto download = item(Direction::download, "log", false);
    const auto failed = settled(queue->enqueue(download, backend));
    EXPECT_EQ(failed.state.message,
              "The file size changed during the transfer. Retry to copy the current file.");
    EXPECT_FALSE(std::filesystem::exists(here("log")));
    EXPECT_TRUE(std::filesystem::exists(TransferNames::partialURL(download)))
        << "the partial file stays for a retry";
}

TEST_F(TransferQueueLiveTest, AChecksumMismatchPublishesNothingInEitherDirection) {
    // Shares the real connection but answers each command with 64 letters "a" in the output format
    // of sha256sum. The files travel correctly and only the reported digest is wrong.
    const auto lying = std::make_shared<SFTPTransferBackend>(
        client, [](const std::vector<std::string>&, std::size_t) -> std::optional<std::string> {
            return std::string(64, 'a') + "  -\n";
        });
    writeFile(remote("r.txt"), "remote");
    writeFile(here("l.txt"), "local");
    const auto down = settled(queue->enqueue(item(Direction::download, "r.txt"), lying));
    // The message shows the first 12 characters of each digest, so the remote one appears as
    // twelve letters "a".
    EXPECT_EQ(down.state.message, "Checksum mismatch (local " + sha256Text("remote").substr(0, 12) +
                                      "\u2026, remote aaaaaaaaaaaa\u2026).");
    const auto up = settled(queue->enqueue(item(Direction::upload, "l.txt"), lying));
    EXPECT_EQ(up.state.kind, Kind::failed);
    EXPECT_FALSE(std::filesystem::exists(here("r.txt")));
    EXPECT_FALSE(std::filesystem::exists(remote("l.txt")));
    // A mismatch removes the partial file, unlike a changed size, where it stays for a retry:
    // resuming from bytes of doubtful content would only fail again.
    EXPECT_TRUE(leftovers(local.path).empty());
    EXPECT_TRUE(leftovers(server.remoteHome()).empty());
}

TEST_F(TransferQueueLiveTest, AChecksumThatFailsOnAHostWithTheToolIsNotVerifiedNotToolless) {
    // The host has sha256sum (the probe runs for real); the checksum itself fails.
    const auto failing = std::make_shared<SFTPTransferBackend>(
        client, [&](const std::vector<std::string>& command, std::size_t limit) {
            // The word count tells the checksum command from the probe for the tool, which goes on
            // to the real runner. If the backend builds its checksum command with another number
            // of words, this condition must change with it.
            if (command.size() == 4) return std::optional<std::string>("sha256sum: I/O error\n");
            return runner(command, limit);
        });
    // Confirms the premise first: the probe finds the tool, so the result below cannot come from a
    // host without one.
    EXPECT_EQ(failing->remoteChecksumTool(), TransferBackend::ChecksumTool::present);
    writeFile(here("l.txt"), "local");
    const auto up = settled(queue->enqueue(item(Direction::upload, "l.txt"), failing));
    // A checksum that cannot be obtained does not fail the transfer. The file is published without
    // a digest, and the item records that it was not verified.
    ASSERT_EQ(up.state.kind, Kind::done) << up.state.message;
    EXPECT_FALSE(up.checksum);
    EXPECT_EQ(up.unverified, TransferItem::Unverified::notVerified);
}

TEST_F(TransferQueueLiveTest, ACancelledDownloadsPartialFileGoesWithClearFinished) {
    writeFile(remote("slow"), patternBytes(8 * SFTPClient::chunkSize));
    // Closed before the enqueue, or this download could finish before the cancel reaches it.
    backend->gate.close();
    const auto id = queue->enqueue(item(Direction::download, "slow"), backend);
    // One waiting transfer means that the first progress report has been made, so the cancel hits
    // a download in progress and not one still queued.
    ASSERT_TRUE(waitUntil([&] { return backend->gate.waiting() == 1; }));
    // The gate stays closed: a held transfer checks for a stop about every 5 ms and leaves by
    // throwing, so opening it is not needed.
    queue->cancel(id);
    ASSERT_TRUE(main.drainUntil([&] { return !queue->hasRun(id); }));
    EXPECT_EQ(kindOf(id), Kind::cancelled);
    // Cancelling alone keeps the partial file; clearing the finished items is what removes it.
    EXPECT_EQ(leftovers(local.path).size(), 1u);
    queue->clearFinished();
    EXPECT_TRUE(queue->items().empty());
    EXPECT_TRUE(leftovers(local.path).empty());
}

TEST_F(TransferQueueLiveTest, AConnectionLostMidDownloadLeavesAResumablePartialFile) {
    const std::string bytes = patternBytes(6 * SFTPClient::chunkSize + 9);
    writeFile(remote("big"), bytes);
    // The connect step below captures this variable by reference. Assigning another backend later
    // changes what a resumed run receives, and the variable must live until the last run has
    // ended.
    auto current = backend;
    const auto download = item(Direction::download, "big");
    backend->gate.close();
    // Enqueues with a step that supplies the backend instead of a fixed one, so a resume can ask
    // again and get a new connection.
    const auto id = queue->enqueue(
        download, [&](TransferQueue::Connected connected) { connected(current, nullptr); });
    ASSERT_TRUE(waitUntil([&] { return backend->gate.waiting() == 1; }));
    ::kill(client->child()->pid(), SIGKILL);  // the connection dies under the transfer
    // Opened only after the kill, so the released transfer meets a dead connection. Opened
    // earlier, it could finish first.
    backend->gate.open();
    const auto failed = settled(id);
    EXPECT_EQ(failed.state.kind, Kind::failed);
    EXPECT_FALSE(failed.state.message.empty());
    EXPECT_FALSE(std::filesystem::exists(here("big")));
    const auto partial = TransferNames::partialURL(download);
    ASSERT_TRUE(std::filesystem::exists(partial));
    // How many bytes arrived before the connection died is not fixed, so the length is measured
    // here, after the run has ended and before a resume adds to the file.
    const auto kept = std::filesystem::file_size(partial);

    // A new connection resumes from the partial file and verifies the whole.
    const auto reconnected = std::make_shared<SFTPTransferBackend>(connectLoopback(plan, server));
    // A new wrapper starts with an open gate and an empty offset list, so the check below sees
    // only the resumed download.
    current = std::make_shared<ObservedBackend>(reconnected);
    // The wait that follows relies on the item having left its failed state, or having a run
    // again, by the time this returns. Otherwise it could accept the old failure as the result.
    queue->resume(id);
    const auto done = settled(id);
    ASSERT_EQ(done.state.kind, Kind::done) << done.state.message;
    EXPECT_EQ(current->offsets(), std::vector<std::uint64_t>{kept});
    EXPECT_TRUE(contentsOf(here("big")) == bytes);
    // The fixture closes only the connection it made itself, so this second one is closed here.
    reconnected->client()->close();
}

// A host whose PATH holds sh but neither sha256sum nor shasum.
class TransferQueueWithoutChecksumTool : public TransferQueueLiveTest {
  protected:
    // The folder is needed as an argument for the base class, before this object exists, which is
    // why the helper is static.
    TransferQueueWithoutChecksumTool() : TransferQueueLiveTest({"PATH=" + toolsPath()}) {}
    static std::string toolsPath() {
        // Made once and kept until the program ends, so each fixture of this type uses the same
        // folder.
        static TemporaryFolder tools("ombry-sh-only");
        std::error_code ignored;
        // On a second call the link is already there; the error code takes that result instead of
        // an exception.
        std::filesystem::create_symlink("/bin/sh", tools.path / "sh", ignored);
        return tools.path.string();
    }
};

TEST_F(TransferQueueWithoutChecksumTool, TransfersArePublishedUnverified) {
    writeFile(remote("r.txt"), "remote");
    writeFile(here("l.txt"), "local");
    // The item asks for verification, but the host has no tool to do it with. The transfer still
    // completes, without a checksum.
    const auto down = settled(queue->enqueue(item(Direction::download, "r.txt"), backend));
    ASSERT_EQ(down.state.kind, Kind::done) << down.state.message;
    EXPECT_FALSE(down.checksum);
    const auto up = settled(queue->enqueue(item(Direction::upload, "l.txt"), backend));
    ASSERT_EQ(up.state.kind, Kind::done) << up.state.message;
    EXPECT_FALSE(up.checksum);
    EXPECT_EQ(contentsOf(remote("l.txt")), "local");
    // This reason differs from the one given when a tool is present but fails, so the two cases
    // can be told apart.
    EXPECT_EQ(down.unverified, TransferItem::Unverified::noChecksumTool);
    EXPECT_EQ(up.unverified, TransferItem::Unverified::noChecksumTool);
}

}  // namespace
}  // namespace OmbryLibrary
