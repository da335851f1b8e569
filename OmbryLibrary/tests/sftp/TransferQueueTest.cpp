// The transfer queue's state table against a host the test plays: one entry per id, two slots
// in queue order, pause and cancel (refused while publishing), progress of the current run only,
// a failed connect keeping its job, resume, clear, and the download and upload procedures.
#include <gtest/gtest.h>

#include <filesystem>

#include "OmbryLibrary/sftp/TransferFailure.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "OmbryLibrary/sftp/TransferQueue.h"
#include "OmbryLibrary/tests/sftp/FakeTransferBackend.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/tests/support/TestMainQueue.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Direction = TransferItem::Direction;
using Kind = TransferItem::State::Kind;

// Fixture in which the test thread plays the main queue and a fake backend plays the host.
// Transfer work happens elsewhere and stops at the host's gate or at a held rename, so a test can
// freeze a run at a known point and look at the queue's state there. Members are destroyed in
// reverse order, so the queue goes before the host, the main queue and the folder that it uses.
class TransferQueueTest : public ::testing::Test {
  protected:
    TransferQueueTest() : folder("ombry-queue"), host(std::make_shared<FakeTransferBackend>()) {
        queue = TransferQueue::make(main.poster());
        // The callback captures the fixture, so no run may outlive it; the destructor sees to
        // that.
        queue->setOnChange([this] { ++changes; });
    }
    // A test may end, or fail early, with runs still blocked. Both holds are released first
    // because a blocked run cannot finish, then posted work is drained until no entry has a run.
    // Without this a late report could reach a fixture that is already gone.
    ~TransferQueueTest() override {
        host->gate.open();
        host->holdRenames(false);
        main.drainUntil([&] {
            for (const auto& each : queue->items())
                if (queue->hasRun(each.id)) return false;
            return true;
        });
    }

    std::string local(const std::string& name) const { return (folder.path / name).string(); }
    // Puts the source on the host before building the item, with contents derived from the name so
    // that a mix-up between files shows. Each call draws a random id, so two calls with one name
    // make two separate queue entries.
    TransferItem download(const std::string& name, bool verify = false) {
        host->putFile("/srv/" + name, "contents of " + name);
        return TransferItem(VarekAICore::UUID::random(), Direction::download, "/srv/" + name,
                            local(name), "host", std::nullopt, verify);
    }
    // The mirror of download: the source is written locally and nothing is put on the host, so the
    // remote name is free unless the test fills it.
    TransferItem upload(const std::string& name, bool verify = false) {
        writeFile(local(name), "local " + name);
        return TransferItem(VarekAICore::UUID::random(), Direction::upload, "/srv/" + name,
                            local(name), "host", std::nullopt, verify);
    }
    // Dereferences the lookup, so the id must still be in the queue; do not call it for an entry
    // that clearing has removed.
    Kind kindOf(const VarekAICore::UUID& id) const { return queue->item(id)->state.kind; }
    // Waits for the state and for the end of the run, since the two can differ: a paused entry
    // shows paused while its run is still stopping.
    bool settles(const VarekAICore::UUID& id, Kind kind) {
        return main.drainUntil([&] { return kindOf(id) == kind && !queue->hasRun(id); });
    }
    // Uses EXPECT because ASSERT cannot return from a function with a value. After a failed wait
    // the message is still read, so the caller's comparison fails as well.
    std::string failureOf(const VarekAICore::UUID& id) {
        EXPECT_TRUE(settles(id, Kind::failed));
        return queue->item(id)->state.message;
    }
    // Counts names in the top level of the folder that start with the partial-file prefix; each
    // comparison adds 0 or 1.
    int partialFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            count += entry.path().filename().string().starts_with(".ombry-");
        return count;
    }

    TemporaryFolder folder;
    TestMainQueue main;
    std::shared_ptr<FakeTransferBackend> host;
    std::shared_ptr<TransferQueue> queue;
    int changes = 0;
};

TEST_F(TransferQueueTest, SameItemQueuedTwiceKeepsOneEntry) {
    const auto item = download("a.txt");
    // With the gate closed the first run cannot finish before the second enqueue, so the duplicate
    // meets an entry that is still active.
    host->gate.close();
    queue->enqueue(item, host);
    queue->enqueue(item, host);
    EXPECT_EQ(queue->items().size(), 1u);
    host->gate.open();
    EXPECT_TRUE(settles(item.id, Kind::done));
    EXPECT_EQ(contentsOf(local("a.txt")), "contents of a.txt");
    // The byte count must match the whole file: 12 bytes of "contents of " and 5 of the name make
    // 17.
    EXPECT_EQ(queue->item(item.id)->transferred, std::string("contents of a.txt").size());
    EXPECT_GT(changes, 0);
}

TEST_F(TransferQueueTest, TwoSlotsInQueueOrderAndAPausedRunKeepsItsSlotUntilItEnds) {
    host->gate.close();
    const auto first = queue->enqueue(download("1"), host);
    const auto second = queue->enqueue(download("2"), host);
    const auto third = queue->enqueue(download("3"), host);
    // Nothing has been drained yet, so these states are set inside enqueue itself: two entries
    // take the slots and the third waits.
    EXPECT_EQ(kindOf(first), Kind::running);
    EXPECT_EQ(kindOf(second), Kind::running);
    EXPECT_EQ(kindOf(third), Kind::queued);
    // An entry counts as running before its work has necessarily reached the host. Waiting for
    // both at the gate makes sure the pause below hits a run that is under way.
    ASSERT_TRUE(waitUntil([&] { return host->gate.waiting() == 2; }));

    queue->pause(first);
    // The state changes at once, but the slot is given back only when the end of the run is
    // handled on the main queue. Starting the third entry here would put three runs on two slots.
    EXPECT_EQ(kindOf(first), Kind::paused);
    EXPECT_EQ(kindOf(third), Kind::queued) << "the paused run has not ended yet";
    EXPECT_TRUE(queue->hasRun(first));
    // The gate is still closed, so the paused run ends because it was stopped, not because it was
    // let through. Draining delivers that end, and the freed slot goes to the third entry.
    ASSERT_TRUE(main.drainUntil([&] { return kindOf(third) == Kind::running; }));
    EXPECT_FALSE(queue->hasRun(first));
    EXPECT_EQ(kindOf(first), Kind::paused) << "a stopped run's error is never shown";

    queue->pause(first);  // pausing a paused item does nothing
    EXPECT_EQ(kindOf(first), Kind::paused);
    host->gate.open();
    EXPECT_TRUE(settles(second, Kind::done));
    EXPECT_TRUE(settles(third, Kind::done));
    queue->resume(third);  // resuming a done item does nothing
    EXPECT_EQ(kindOf(third), Kind::done);
    // A paused entry does not restart by itself when slots become free; it needs this call.
    queue->resume(first);
    EXPECT_TRUE(settles(first, Kind::done));
}

TEST_F(TransferQueueTest, ProgressAfterAPauseIsDropped) {
    host->gate.close();
    const auto id = queue->enqueue(download("a"), host);
    // By the time the run waits at the gate it has already posted a progress report, which stays
    // undelivered because the main queue has not been drained.
    ASSERT_TRUE(waitUntil([&] { return host->gate.waiting() == 1; }));
    queue->pause(id);  // the run's report is still on the main queue
    ASSERT_TRUE(main.drainUntil([&] { return !queue->hasRun(id); }));
    // Draining delivered the old report, but the run it came from had been paused, so the count
    // stays at zero.
    EXPECT_EQ(queue->item(id)->transferred, 0u);

    host->gate.close();
    queue->resume(id);
    ASSERT_TRUE(waitUntil([&] { return host->gate.waiting() == 1; }));
    // The counterpart of the zero above: a report does arrive while a run waits at the gate, so
    // the earlier one was dropped rather than missing.
    ASSERT_TRUE(main.drainUntil([&] { return queue->item(id)->transferred > 0; }))
        << "the current run's report is applied";
}

// An upload is written under a temporary name and put in place by a rename. Holding that rename
// freezes the run in its publishing step, where stopping could leave it unclear whether the
// destination was replaced.
TEST_F(TransferQueueTest, PauseAndCancelAreRefusedWhilePublishing) {
    host->holdRenames(true);
    const auto id = queue->enqueue(upload("u.txt"), host);
    ASSERT_TRUE(waitUntil([&] { return host->renamesWaiting() == 1; }));
    queue->pause(id);
    EXPECT_EQ(kindOf(id), Kind::running);
    queue->cancel(id);
    EXPECT_EQ(kindOf(id), Kind::running);
    host->holdRenames(false);
    // Ending as done shows that the refused requests were discarded, not remembered and applied
    // once the rename returned.
    EXPECT_TRUE(settles(id, Kind::done));
    EXPECT_EQ(host->file("/srv/u.txt"), "local u.txt");
}

TEST_F(TransferQueueTest, AFailedConnectKeepsTheJobAndResumeConnectsAgain) {
    int attempts = 0;
    // This form of enqueue takes a function that connects and reports either a host or an
    // exception. The function is kept with the entry and called again for a new run, so the
    // counter it captures by reference must live until the last run settles.
    const auto id = queue->enqueue(download("a"), [&](TransferQueue::Connected connected) {
        if (++attempts == 1)
            connected(nullptr, std::make_exception_ptr(std::runtime_error("Host unreachable.")));
        else
            connected(host, nullptr);
    });
    // The text shown to the user is the exception's own message, unchanged.
    EXPECT_EQ(failureOf(id), "Host unreachable.");
    queue->resume(id);
    EXPECT_TRUE(settles(id, Kind::done));
    EXPECT_EQ(attempts, 2);
}

TEST_F(TransferQueueTest, ClearRemovesCancelledDownloadsAndTheirPartialFilesButKeepsFailures) {
    host->gate.close();
    const auto cancelled = queue->enqueue(download("c"), host);
    ASSERT_TRUE(waitUntil([&] { return host->gate.waiting() == 1; }));
    queue->cancel(cancelled);
    ASSERT_TRUE(main.drainUntil([&] { return !queue->hasRun(cancelled); }));
    // Cancelling leaves the partial file on disk; removing it is part of clearing the entry.
    EXPECT_EQ(partialFiles(), 1);
    host->gate.open();

    auto missing = download("gone");
    // Nothing was put at this path, so the run fails at the host while the local side is in order.
    missing.remotePath = "/srv/nothing";
    const auto failed = queue->enqueue(missing, host);
    // Called for its wait only; the message does not matter here.
    failureOf(failed);
    const auto done = queue->enqueue(download("d"), host);
    ASSERT_TRUE(settles(done, Kind::done));

    queue->clearFinished();
    // Of one cancelled, one failed and one done entry only the failed one stays, so it can still
    // be read or resumed.
    ASSERT_EQ(queue->items().size(), 1u);
    EXPECT_EQ(queue->items()[0].id, failed);
    EXPECT_EQ(partialFiles(), 0);
}

TEST_F(TransferQueueTest, DownloadConflictPolicies) {
    const struct {
        TransferConflictPolicy policy;
        const char* published;
        const char* failure;
    } rows[] = {{TransferConflictPolicy::keepBoth, "report 2.pdf", nullptr},
                {TransferConflictPolicy::overwrite, "report.pdf", nullptr},
                {TransferConflictPolicy::skip, nullptr, "Skipped: the destination exists."}};
    for (const auto& row : rows) {
        // Each round starts from an empty folder. A "report 2.pdf" left by the first round would
        // otherwise change which names are free in the next.
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        writeFile(local("report.pdf"), "mine");
        queue->setConflictPolicy(row.policy);
        const auto id = queue->enqueue(download("report.pdf"), host);
        if (row.failure) {
            EXPECT_EQ(failureOf(id), row.failure);
            // A skipped download must leave the existing file as it was, not just report the
            // failure.
            EXPECT_EQ(contentsOf(local("report.pdf")), "mine");
            continue;
        }
        ASSERT_TRUE(settles(id, Kind::done));
        const auto& item = *queue->item(id);
        // The entry follows the name really used: with "report.pdf" taken, keepBoth publishes to
        // "report 2.pdf" and the item's local path changes to it.
        EXPECT_EQ(item.localURL, local(row.published));
        EXPECT_EQ(contentsOf(local(row.published)), "contents of report.pdf");
        if (row.policy == TransferConflictPolicy::keepBoth) {
            EXPECT_EQ(item.finalName, "report 2.pdf");
            EXPECT_EQ(contentsOf(local("report.pdf")), "mine");
        } else {
            // A final name is recorded only when it differs from the requested one, so overwriting
            // leaves it empty.
            EXPECT_FALSE(item.finalName);
        }
        EXPECT_EQ(partialFiles(), 0);
    }
}

TEST_F(TransferQueueTest, UploadConflictPolicies) {
    const struct {
        TransferConflictPolicy policy;
        const char* published;
        const char* failure;
    } rows[] = {{TransferConflictPolicy::keepBoth, "/srv/in 2.csv", nullptr},
                {TransferConflictPolicy::overwrite, "/srv/in.csv", nullptr},
                {TransferConflictPolicy::skip, nullptr, "Skipped: the destination exists."}};
    for (const auto& row : rows) {
        for (const auto& [path, bytes] : host->files()) host->remove(path);
        // The destination is occupied in each round, so every policy meets a real conflict.
        host->putFile("/srv/in.csv", "theirs");
        queue->setConflictPolicy(row.policy);
        const auto id = queue->enqueue(upload("in.csv", true), host);
        if (row.failure) {
            EXPECT_EQ(failureOf(id), row.failure);
            // Only the file that was there before remains, so a skipped upload leaves no temporary
            // file on the host either.
            EXPECT_EQ(host->files().size(), 1u);
            continue;
        }
        ASSERT_TRUE(settles(id, Kind::done));
        EXPECT_EQ(queue->item(id)->remotePath, row.published);
        EXPECT_EQ(host->file(row.published), "local in.csv");
        // The item asked for verification, so a finished upload carries the digest of the bytes
        // that were sent.
        EXPECT_EQ(queue->item(id)->checksum, sha256Text("local in.csv"));
        for (const auto& [path, bytes] : host->files())
            EXPECT_FALSE(path.find(".ombry-") != std::string::npos) << path;
    }
}

// The partial file's path is computed from the item, so each case builds the item first, plants
// the partial beside it and then queues that same item. The download helper's contents are
// replaced by short texts whose bytes are easy to follow.
TEST_F(TransferQueueTest, ResumeOnlyWithVerifyAndAPartialLargerThanTheSourceStartsOver) {
    auto item = download("big", true);
    host->putFile("/srv/big", "0123456789");
    // Holds the first 5 of 10 bytes, so continuing at offset 5 with "56789" gives the whole file.
    writeFile(TransferNames::partialURL(item), "01234");
    auto id = queue->enqueue(item, host);
    ASSERT_TRUE(settles(id, Kind::done));
    EXPECT_EQ(contentsOf(local("big")), "0123456789");

    // Without verify the partial file is not trusted: its bytes are replaced.
    item = download("other");
    host->putFile("/srv/other", "abcdefghij");
    // Had these five bytes been kept, the result would be "XXXXXfghij".
    writeFile(TransferNames::partialURL(item), "XXXXX");
    id = queue->enqueue(item, host);
    ASSERT_TRUE(settles(id, Kind::done));
    EXPECT_EQ(contentsOf(local("other")), "abcdefghij");

    item = download("small", true);
    host->putFile("/srv/small", "abc");
    // 22 bytes against a source of 3: there is no offset in the source to continue from, so the
    // download must begin again at zero.
    writeFile(TransferNames::partialURL(item), "longer than the source");
    id = queue->enqueue(item, host);
    ASSERT_TRUE(settles(id, Kind::done));
    EXPECT_EQ(contentsOf(local("small")), "abc");
}

TEST_F(TransferQueueTest, ChecksumMismatchRemovesTheDownloadsPartialAndNoToolPublishesUnverified) {
    // A well-formed digest of 64 hex digits that does not belong to the file, so the comparison
    // itself fails and not the reading of the digest.
    host->reportChecksum(std::optional<std::string>(std::string(64, 'f')));
    auto id = queue->enqueue(download("a", true), host);
    // A position of 0 from rfind means the message starts with this text; the digests that follow
    // are not compared.
    EXPECT_EQ(failureOf(id).rfind("Checksum mismatch (local ", 0), 0u);
    // Unlike a cancelled download, a mismatch leaves no partial, since a later verified run could
    // otherwise build on the bad bytes.
    EXPECT_EQ(partialFiles(), 0);
    EXPECT_FALSE(std::filesystem::exists(local("a")));

    // Without a checksum the reason is "no checksum tool" only when the host says it has none.
    host->reportChecksum(std::optional<std::string>());
    const struct {
        TransferBackend::ChecksumTool tool;
        TransferItem::Unverified reason;
    } reasons[] = {
        {TransferBackend::ChecksumTool::absent, TransferItem::Unverified::noChecksumTool},
        {TransferBackend::ChecksumTool::present, TransferItem::Unverified::notVerified},
        {TransferBackend::ChecksumTool::unknown, TransferItem::Unverified::notVerified}};
    for (const auto& row : reasons) {
        host->checksumTool = row.tool;
        // Both directions are tried with each tool state, six transfers in all, because each has
        // its own procedure. The helpers run again in every round and so give fresh ids.
        for (auto item : {upload("u", true), download("d", true)}) {
            // Removes what the previous round published, so the transfer finds a free name and the
            // conflict policy plays no part.
            std::filesystem::remove(local("d"));
            host->remove("/srv/u");
            id = queue->enqueue(item, host);
            ASSERT_TRUE(settles(id, Kind::done));
            EXPECT_FALSE(queue->item(id)->checksum);
            EXPECT_EQ(queue->item(id)->unverified, row.reason);
        }
    }
    const auto unasked = queue->enqueue(upload("plain"), host);
    ASSERT_TRUE(settles(unasked, Kind::done));
    EXPECT_FALSE(queue->item(unasked)->unverified) << "no verification was asked";
}

TEST_F(TransferQueueTest, AMissingUploadSourceFailsWithItsPOSIXText) {
    auto item = upload("gone");
    // The helper has just written the source, so it is removed again before the item is queued.
    std::filesystem::remove(local("gone"));
    const auto id = queue->enqueue(item, host);
    EXPECT_EQ(failureOf(id), std::generic_category().message(ENOENT));
}

TEST(TransferQueueLocalFiles, SizesAndDigests) {
    TemporaryFolder folder("ombry-queue-files");
    const auto path = (folder.path / "f").string();
    // The flag says whether a missing file is acceptable: true turns it into size 0, false into
    // ENOENT. It excuses nothing else, as the directory below shows.
    EXPECT_EQ(TransferQueue::localFileSize(path, true), 0u);
    EXPECT_EQ(errnoOf([&] { TransferQueue::localFileSize(path, false); }), ENOENT);
    EXPECT_EQ(errnoOf([&] { TransferQueue::localFileSize(folder.path.string(), true); }), EINVAL);
    // The link is made while its target does not exist yet. Once the target is written the link
    // leads to a regular file and is still refused, so the check looks at the link itself.
    std::filesystem::create_symlink(path, folder.path / "link");
    // Three bytes more than one read, so hashing needs a second, short read; a digest that covered
    // only the first block or a full second buffer would differ.
    writeFile(path, std::string(TransferQueue::hashReadSize + 3, 'x'));
    EXPECT_EQ(errnoOf([&] { TransferQueue::localFileSize((folder.path / "link").string(), true); }),
              EINVAL);
    EXPECT_EQ(TransferQueue::localFileSize(path, false), TransferQueue::hashReadSize + 3);
    EXPECT_EQ(TransferQueue::localSHA256(path),
              sha256Text(std::string(TransferQueue::hashReadSize + 3, 'x')));
}

}  // namespace
}  // namespace OmbryLibrary
