// The client against Debian's sftp-server over pipes, in a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "OmbryLibrary/sftp/SFTPChild.h"
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"
#include "platform/async/Async.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using SFTP::Failure;

TEST(SFTPClientServerTest, HandshakeListsExtensions) {
    SFTPServerSession session;
    // The real server speaks version 3, which fixes the layout of the replies used in these tests.
    EXPECT_EQ(session.client->serverVersion(), 3u);
    EXPECT_TRUE(session.client->extensions().contains(SFTP::posixRenameExtension));
    // Compared with the canonical path, because the temporary folder may itself be reached through
    // a link, which realpath resolves.
    EXPECT_EQ(session.client->realpath(session.folder.path.string() + "/./."),
              std::filesystem::canonical(session.folder.path).string());
}

TEST(SFTPClientServerTest, ManyConcurrentRequests) {
    SFTPServerSession session;
    // File n holds n bytes, from 0 to 7, so a size tells which file a reply belongs to.
    for (int index = 0; index < 8; ++index)
        writeFile(session.folder.path / std::to_string(index), std::string(index, 'x'));
    // Shared by the eight threads, hence atomic.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 100; ++round) {
                // The thread number shifts the choice, so in the same round the threads ask for
                // different files: in round 3, thread 0 takes file 3 and thread 6 takes file 1. A
                // reply handed to the wrong waiter then gives a wrong size.
                const int index = (thread + round) % 8;
                if (session.client->stat(session.path(std::to_string(index))).size !=
                    std::uint64_t(index))
                    ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    // All 800 replies over the one session reached the request they belong to.
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(session.client->isClosed());
}

TEST(SFTPClientServerTest, ListingKeepsAwkwardNamesAndDropsDots) {
    SFTPServerSession session;
    // Quotes, a line break, a tab and valid UTF-8 must come through unchanged.
    const std::vector<std::string> names = {"it's", "say \"hi\"", "new\nline", "tab\there",
                                            "caf\xC3\xA9"};
    for (const auto& name : names) writeFile(session.folder.path / name, "x");
    // The byte 0xFF cannot occur in UTF-8, so the listing is expected to show U+FFFD, the bytes EF
    // BF BD, in its place.
    writeFile(session.folder.path / "bad\xFF", "x");
    std::vector<std::string> listed;
    for (const auto& entry : session.client->listDirectory(session.folder.path.string()))
        listed.push_back(entry.name);
    // A directory has no fixed order, so both lists are sorted before they are compared. The
    // comparison is exact, so a "." or ".." that got through would fail it.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = names;
    expected.push_back("bad\xEF\xBF\xBD");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    std::filesystem::create_directory(session.folder.path / "empty");
    // The server still reports the two dot entries here; once they are dropped, nothing is left.
    EXPECT_TRUE(session.client->listDirectory(session.path("empty")).empty());
    EXPECT_TRUE(
        failureOf([&] { session.client->listDirectory(session.path("missing")); }).isNoSuchFile());
}

TEST(SFTPClientServerTest, LinksAndTheBackendsExistenceQueries) {
    SFTPServerSession session;
    writeFile(session.folder.path / "target", "12345");
    std::filesystem::create_symlink("target", session.folder.path / "link");
    std::filesystem::create_symlink("nowhere", session.folder.path / "dangling");
    auto& client = *session.client;
    // lstat describes the link and stat what it points to, so the same path gives two answers.
    EXPECT_TRUE(client.lstat(session.path("link")).isSymbolicLink());
    EXPECT_TRUE(client.stat(session.path("link")).isRegularFile());
    EXPECT_EQ(client.readlink(session.path("link")), "target");

    SFTPTransferBackend backend(session.client, {});
    // The five bytes of the target, not the length of the link's own text.
    EXPECT_EQ(backend.remoteSize(session.path("link")), 5u);
    // The name is taken although its target is missing, so the existence query must look at the
    // link itself. The size query follows the link and finds nothing.
    EXPECT_TRUE(backend.remoteExists(session.path("dangling")));
    EXPECT_EQ(backend.remoteSize(session.path("dangling")), std::nullopt);
    EXPECT_FALSE(backend.remoteExists(session.path("missing")));
    EXPECT_EQ(backend.remoteChecksum(session.path("target")), std::nullopt);  // no runner
}

TEST(SFTPClientServerTest, RenameWithAndWithoutReplacing) {
    SFTPServerSession session;
    writeFile(session.folder.path / "a", "A");
    writeFile(session.folder.path / "b", "B");
    SFTPTransferBackend backend(session.client, {});
    // Just the kind of failure is compared, as the protocol has no status of its own for a name
    // already in use in version 3.
    EXPECT_EQ(failureOf([&] {
                  backend.rename(session.path("a"), session.path("b"), false);
              }).failureCase(),
              SFTP::FailureCase::status);
    EXPECT_EQ(contentsOf(session.folder.path / "b"), "B");
    // The same two paths as before; the overwrite flag alone turns the refusal into a replacement.
    backend.rename(session.path("a"), session.path("b"), true);
    EXPECT_EQ(contentsOf(session.folder.path / "b"), "A");
    EXPECT_FALSE(std::filesystem::exists(session.folder.path / "a"));
    // A free target needs no permission to overwrite.
    backend.rename(session.path("b"), session.path("c"), false);
    EXPECT_EQ(contentsOf(session.folder.path / "c"), "A");
}

TEST(SFTPClientServerTest, PathOperations) {
    SFTPServerSession session;
    auto& client = *session.client;
    client.mkdir(session.path("folder"), 0700);
    EXPECT_TRUE(client.stat(session.path("folder")).isDirectory());
    // The mode also carries the file type bits, so it is masked down to the permission bits.
    EXPECT_EQ(*client.stat(session.path("folder")).permissions & 0777, 0700u);
    writeFile(session.folder.path / "file", "x");
    // Sets the permissions field alone; the other attributes keep their defaults.
    client.setstat(session.path("file"), {.permissions = 0640});
    EXPECT_EQ(*client.stat(session.path("file")).permissions & 0777, 0640u);
    client.remove(session.path("file"));
    client.rmdir(session.path("folder"));
    // Both removals are checked on the local disk, without relying on the server's word.
    EXPECT_TRUE(std::filesystem::is_empty(session.folder.path));
    EXPECT_TRUE(failureOf([&] { client.remove(session.path("file")); }).isNoSuchFile());
}

TEST(SFTPClientServerTest, TransfersAreByteIdentical) {
    SFTPServerSession session;
    constexpr std::size_t chunk = SFTPClient::chunkSize;
    // The sizes sit on and just past chunk borders, where a last short read or an empty one is
    // easily got wrong: 3 chunks are 98,304 bytes and the next size is 98,305. The largest, 100
    // MiB, is 3200 chunks.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk, 3 * chunk, 3 * chunk + 1,
                                   40 * chunk, 40 * chunk + 1, std::size_t{100} * 1024 * 1024}) {
        SCOPED_TRACE(size);
        // Seeded with the size, so the rounds do not all use the same seed.
        const std::string bytes = patternBytes(size, static_cast<unsigned>(size));
        writeFile(session.folder.path / "remote", bytes);
        std::vector<std::uint64_t> progress;
        const auto position =
            session.client->download(session.path("remote"), session.path("local"), 0,
                                     [&](std::uint64_t p) { progress.push_back(p); });
        EXPECT_EQ(position, size);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings on failure, up to
        // 100 MiB each.
        EXPECT_TRUE(contentsOf(session.folder.path / "local") == bytes);
        // An empty download reports no progress at all, while the upload further down must report
        // at least once even for zero bytes.
        EXPECT_EQ(progress.empty(), size == 0);
        if (!progress.empty()) {
            EXPECT_EQ(progress.back(), size);
        }

        // The upload starts again from zero; left-over download values would break the order
        // check.
        progress.clear();
        EXPECT_EQ(session.client->upload(
                      session.path("local"), session.path("uploaded"), 0, 0600,
                      [&](std::uint64_t p) { progress.push_back(p); }, {}, true),
                  size);
        EXPECT_TRUE(contentsOf(session.folder.path / "uploaded") == bytes);
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), size);
        // The mode 0600 passed to upload() must be the mode of the new file.
        EXPECT_EQ(std::filesystem::status(session.folder.path / "uploaded").permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // The upload is exclusive, so the name must be free again before the next size.
        std::filesystem::remove(session.folder.path / "uploaded");
        std::filesystem::remove(session.folder.path / "local");
    }
}

// A resumed upload reports what the server confirmed past the offset: never below the offset,
// never backwards, and the whole size at the end.
TEST(SFTPClientServerTest, ResumedUploadProgressStartsAtTheOffset) {
    SFTPServerSession session;
    // 1,311,020 bytes, of which 1,306,020 lie past the offset: 39 full chunks and a last one of
    // 28,068 bytes.
    const std::string bytes = patternBytes(40 * SFTPClient::chunkSize + 300);
    constexpr std::uint64_t offset = 5000;
    writeFile(session.folder.path / "local", bytes);
    writeFile(session.folder.path / "remote", bytes.substr(0, offset));
    std::vector<std::uint64_t> progress;
    EXPECT_EQ(session.client->upload(session.path("local"), session.path("remote"), offset, 0600,
                                     [&](std::uint64_t p) { progress.push_back(p); }),
              bytes.size());
    EXPECT_TRUE(contentsOf(session.folder.path / "remote") == bytes);
    ASSERT_GE(progress.size(), 2u);
    // Chunks are counted from the offset, not from multiples of the chunk size, so the first
    // report is 5000 + 32768 = 37,768.
    EXPECT_EQ(progress.front(), offset + SFTPClient::chunkSize);
    // Later chunks may be confirmed while an earlier one is open, but a report must not fall below
    // the one before it.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), bytes.size());
}

TEST(SFTPClientServerTest, ResumeCutsOrRefusesTheLocalFile) {
    SFTPServerSession session;
    const std::string bytes = patternBytes(5 * SFTPClient::chunkSize + 77);
    writeFile(session.folder.path / "remote", bytes);
    // Shorter than the remote file: continued from its end.
    writeFile(session.folder.path / "local", bytes.substr(0, 70'000));
    // The return value is the position reached, 163,917, not the 93,917 bytes this call fetched.
    // The offset 70,000 lies inside the third chunk, so resuming needs no chunk border.
    EXPECT_EQ(session.client->download(session.path("remote"), session.path("local"), 70'000),
              bytes.size());
    EXPECT_TRUE(contentsOf(session.folder.path / "local") == bytes);
    // Longer than the offset: the surplus goes before reading.
    writeFile(session.folder.path / "local",
              bytes.substr(0, 1000) + "garbage beyond the resume point");
    // Everything from byte 1000 on is fetched again, and the garbage must not show up in the
    // result.
    EXPECT_EQ(session.client->download(session.path("remote"), session.path("local"), 1000),
              bytes.size());
    EXPECT_TRUE(contentsOf(session.folder.path / "local") == bytes);
    // Shorter than the offset: refused.
    writeFile(session.folder.path / "local", "abc");
    // The file has 3 bytes and the offset is 10. Going on would leave a gap of seven bytes that
    // nobody wrote, so the download is refused and the file stays as it is.
    EXPECT_EQ(errnoOf([&] {
                  session.client->download(session.path("remote"), session.path("local"), 10);
              }),
              EINVAL);
    EXPECT_EQ(contentsOf(session.folder.path / "local"), "abc");
}

TEST(SFTPClientServerTest, MaxSizeStopsBeforeTheChunkThatPassesIt) {
    SFTPServerSession session;
    const std::string bytes = patternBytes(4 * SFTPClient::chunkSize);
    writeFile(session.folder.path / "remote", bytes);
    // The limit is 65,541. Two chunks end at 65,536 and a third would end at 98,304, so the
    // download stops before it.
    EXPECT_EQ(errnoOf([&] {
                  session.client->download(session.path("remote"), session.path("local"), 0, {}, {},
                                           2 * SFTPClient::chunkSize + 5);
              }),
              EFBIG);
    // The five bytes of room left under the limit are not used: a chunk is written whole or not at
    // all.
    EXPECT_TRUE(contentsOf(session.folder.path / "local") ==
                bytes.substr(0, 2 * SFTPClient::chunkSize));
    std::filesystem::remove(session.folder.path / "local");
    // A limit equal to the size is enough; only going past it fails.
    EXPECT_EQ(session.client->download(session.path("remote"), session.path("local"), 0, {}, {},
                                       bytes.size()),
              bytes.size());
}

TEST(SFTPClientServerTest, UnsafeLocalDestinationsAreRefused) {
    SFTPServerSession session;
    writeFile(session.folder.path / "remote", "secret");
    writeFile(session.folder.path / "elsewhere", "keep");
    std::filesystem::create_symlink(session.folder.path / "elsewhere",
                                    session.folder.path / "symlink");
    // Gives the file "elsewhere" a second name, so writing through "hardlink" would change it.
    std::filesystem::create_hard_link(session.folder.path / "elsewhere",
                                      session.folder.path / "hardlink");
    writeFile(session.folder.path / "foreign", "keep");
    // Giving a file to another user needs privileges, so the check on a foreign owner runs only
    // where this succeeds.
    const bool canChown = ::chown(session.path("foreign").c_str(), 65534, 65534) == 0;
    std::filesystem::create_directory(session.folder.path / "directory");

    // ELOOP is what open() reports when told not to follow a link that is the last part of the
    // path.
    EXPECT_EQ(errnoOf([&] {
                  session.client->download(session.path("remote"), session.path("symlink"), 0);
              }),
              ELOOP);
    EXPECT_EQ(errnoOf([&] {
                  session.client->download(session.path("remote"), session.path("hardlink"), 0);
              }),
              EINVAL);
    if (canChown) {
        EXPECT_EQ(errnoOf([&] {
                      session.client->download(session.path("remote"), session.path("foreign"), 0);
                  }),
                  EINVAL);
    }
    // A directory cannot be opened for writing.
    EXPECT_EQ(errnoOf([&] {
                  session.client->download(session.path("remote"), session.path("directory"), 0);
              }),
              EISDIR);
    // The refusals must come before any truncation; an error raised after the file was cut would
    // already have lost its contents.
    EXPECT_EQ(contentsOf(session.folder.path / "elsewhere"), "keep");
    EXPECT_EQ(contentsOf(session.folder.path / "foreign"), "keep");
    // These are local errors, so they end the one download and not the session.
    EXPECT_FALSE(session.client->isClosed());
}

TEST(SFTPClientServerTest, ExclusiveUploadLeavesAnExistingNameAlone) {
    SFTPServerSession session;
    writeFile(session.folder.path / "local", "new");
    writeFile(session.folder.path / "taken", "old");
    SFTPTransferBackend backend(session.client, {});
    // The backend's upload creates its remote file exclusively, so the server refuses the name
    // instead of cutting the old file.
    EXPECT_EQ(failureOf([&] {
                  backend.upload(session.path("local"), session.path("taken"), {}, {});
              }).failureCase(),
              SFTP::FailureCase::status);
    EXPECT_EQ(contentsOf(session.folder.path / "taken"), "old");
    // Exclusive means the file must be new, while an offset of 1 means it already holds a byte.
    // The two contradict each other, so the call fails with no remote file created.
    EXPECT_EQ(errnoOf([&] {
                  session.client->upload(session.path("local"), session.path("x"), 1, 0600, {}, {},
                                         true);
              }),
              EINVAL);
    EXPECT_FALSE(std::filesystem::exists(session.folder.path / "x"));
}

TEST(SFTPClientServerTest, StoppingMidTransfer) {
    SFTPServerSession session;
    const std::string bytes = patternBytes(200 * SFTPClient::chunkSize);
    writeFile(session.folder.path / "remote", bytes);
    std::uint64_t reached = 0;
    // Becomes true once progress reaches 327,680 bytes, a small part of the 6,553,600, so the stop
    // falls in the middle of the file.
    const auto stopAfterSome = [&] { return reached >= 10 * SFTPClient::chunkSize; };
    EXPECT_THROW(session.client->download(
                     session.path("remote"), session.path("local"), 0,
                     [&](std::uint64_t p) { reached = p; }, stopAfterSome),
                 OmbryAsync::CancellationError);
    // The local file holds exactly what was reached, and resumes from there.
    EXPECT_EQ(std::filesystem::file_size(session.folder.path / "local"), reached);
    EXPECT_EQ(session.client->download(session.path("remote"), session.path("local"), reached),
              bytes.size());
    EXPECT_TRUE(contentsOf(session.folder.path / "local") == bytes);

    int asked = 0;
    EXPECT_THROW(session.client->upload(
                     session.path("local"), session.path("uploaded"), 0, 0600, {},
                     [&] { return ++asked > 40; }, true),
                 OmbryAsync::CancellationError);
    EXPECT_FALSE(std::filesystem::exists(session.folder.path / "uploaded"));  // removed again
    // Stopping a transfer costs that transfer alone; the session stays usable.
    EXPECT_FALSE(session.client->isClosed());
}

TEST(SFTPClientServerTest, ReadOnlyServerDeniesWrites) {
    // With -R, sftp-server runs read-only and refuses requests that would change anything.
    SFTPServerSession session({"-R"});
    writeFile(session.folder.path / "local", "x");
    const Failure denied = failureOf([&] {
        session.client->upload(session.path("local"), session.path("up"), 0, 0600, {}, {}, true);
    });
    EXPECT_EQ(denied.statusCode(), static_cast<std::uint32_t>(SFTP::StatusCode::permissionDenied));
    // Given as the bare number 3, which pins the value on the wire and not just the enumerator.
    EXPECT_EQ(failureOf([&] { session.client->mkdir(session.path("d"), 0700); }).statusCode(), 3u);
    // Reading is still allowed. The copy is written by the client on its own disk, so the server's
    // read-only mode does not stop it.
    EXPECT_EQ(session.client->download(session.path("local"), session.path("copy"), 0), 1u);
}

TEST(SFTPClientServerTest, ClosingFailsLaterRequestsAndEndsTheServer) {
    SFTPServerSession session;
    // Taken while the session is open, to look for the process after it has been closed.
    const pid_t server = session.client->child()->pid();
    session.client->close();
    // A second close must be harmless.
    session.client->close();
    EXPECT_TRUE(session.client->isClosed());
    // Fails without being sent, as the session is already closed.
    EXPECT_EQ(failureOf([&] { session.client->stat(session.path("")); }), Failure::closed());
    // Reaped: no zombie stays behind.
    EXPECT_TRUE(
        eventually([&] { return !std::filesystem::exists("/proc/" + std::to_string(server)); }));
}

}  // namespace
}  // namespace OmbryLibrary
