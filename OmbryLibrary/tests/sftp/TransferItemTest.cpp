// Transfer items, the conflict policy's raw values, the queue's failure texts, partial names,
// keep-both names against real files and against a host the test plays, and the digest text.
#include <gtest/gtest.h>

#include <filesystem>

#include "OmbryLibrary/sftp/TransferConflictPolicy.h"
#include "OmbryLibrary/sftp/TransferFailure.h"
#include "OmbryLibrary/sftp/TransferItem.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "OmbryLibrary/tests/sftp/FakeTransferBackend.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Direction = TransferItem::Direction;
using Kind = TransferItem::State::Kind;

// Exercises the transfer value types and the naming helpers directly, with no queue and no
// connection. The item tests change public fields of a fresh item and read back what is computed
// from them, while the naming tests pass plain paths, a temporary folder or a fake host to the
// helpers. Expected texts and names are mostly spelled out literally, so a change of wording or
// format fails here. This helper gives each item a random id, the part of a partial name that
// tells two items with equal paths apart.
TransferItem item(Direction direction, std::string remote, std::string local,
                  std::optional<std::uint64_t> size = {}) {
    return TransferItem(VarekAICore::UUID::random(), direction, std::move(remote), std::move(local),
                        "host", size, true);
}

TEST(TransferItemTest, NewItemProgressAndDisplayName) {
    auto download = item(Direction::download, "/srv/report.pdf", "/home/u/report.pdf", 100);
    EXPECT_EQ(download.transferred, 0u);
    EXPECT_EQ(download.state, TransferItem::State::of(Kind::queued));
    EXPECT_FALSE(download.checksum);
    EXPECT_EQ(download.displayName(), "report.pdf");
    // 150 of 100 bytes gives 1.5. Progress is not clamped to 1, so a caller that needs a fraction
    // must limit it itself.
    download.transferred = 150;
    EXPECT_EQ(download.progress(), 1.5);
    // A size of zero gives no progress value instead of a division by zero, the same answer as an
    // unknown size.
    download.size = 0;
    EXPECT_EQ(download.progress(), std::nullopt);
    download.size.reset();
    EXPECT_EQ(download.progress(), std::nullopt);
    // Once a final name is set it wins over the name taken from the path, so a keep-both result
    // shows the name it was published under.
    download.finalName = "report 2.pdf";
    EXPECT_EQ(download.displayName(), "report 2.pdf");
    // The two paths end in different names here, which shows that an upload is named after its
    // remote path and not its local one.
    EXPECT_EQ(item(Direction::upload, "/srv/data/in.csv", "/tmp/x").displayName(), "in.csv");

    // Paused and verifying count as unfinished, so code that waits for isFinished keeps waiting
    // through both.
    const struct {
        TransferItem::State state;
        bool finished;
    } states[] = {{TransferItem::State::failed("x"), true},
                  {TransferItem::State::of(Kind::queued), false},
                  {TransferItem::State::of(Kind::running), false},
                  {TransferItem::State::of(Kind::paused), false},
                  {TransferItem::State::of(Kind::verifying), false},
                  {TransferItem::State::of(Kind::done), true},
                  {TransferItem::State::of(Kind::cancelled), true}};
    for (const auto& row : states) EXPECT_EQ(row.state.isFinished(), row.finished);
    // The message takes part in the comparison: two failures with different texts are different
    // states.
    EXPECT_NE(TransferItem::State::failed("a"), TransferItem::State::failed("b"));
}

TEST(TransferItemTest, RawValues) {
    EXPECT_EQ(transferDirection("download"), Direction::download);
    EXPECT_EQ(transferDirection("upload"), Direction::upload);
    EXPECT_EQ(transferDirection("Upload"), std::nullopt);
    // The round trip alone would still pass if both directions changed their spelling together, so
    // the next check pins one literal value.
    for (const auto policy : allTransferConflictPolicies)
        EXPECT_EQ(transferConflictPolicy(rawValue(policy)), policy);
    EXPECT_EQ(rawValue(TransferConflictPolicy::keepBoth), "keepBoth");
    EXPECT_EQ(transferConflictPolicy("keep-both"), std::nullopt);
}

TEST(TransferItemTest, FailureTexts) {
    EXPECT_STREQ(TransferFailure::skipped().what(), "Skipped: the destination exists.");
    EXPECT_STREQ(TransferFailure::incompleteFile().what(),
                 "The file size changed during the transfer. Retry to copy the current file.");
    // Each digest is cut to its first 12 characters: "0123456789abcdef0000" appears as
    // "0123456789ab" followed by an ellipsis.
    EXPECT_STREQ(TransferFailure::checksumMismatch(std::string("0123456789abcdef") + "0000",
                                                   std::string("fedcba9876543210") + "1111")
                     .what(),
                 "Checksum mismatch (local 0123456789ab\u2026, remote fedcba987654\u2026).");
}

TEST(TransferItemTest, PartialNames) {
    const auto first = item(Direction::download, "/r/a", "/home/u/Downloads/a.txt");
    // Same paths as the first item but another id, so two downloads to one destination do not
    // share a partial file.
    const auto second = item(Direction::download, "/r/a", "/home/u/Downloads/a.txt");
    const std::string name = TransferNames::partialURL(first);
    EXPECT_EQ(name, "/home/u/Downloads/.ombry-" + first.id.text() + ".ombrypart");
    EXPECT_EQ(TransferNames::partialURL(first), name) << "every run finds the same file";
    EXPECT_NE(TransferNames::partialURL(second), name);
    const auto id = first.id.text();
    ASSERT_EQ(id.size(), 36u);
    // Lower-case digits fail here. On a case-sensitive file system a change of case would stop a
    // retry from finding a partial file already on disk.
    for (const char c : id) EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F'));

    const auto run = VarekAICore::UUID::random();
    EXPECT_EQ(TransferNames::remotePartialPath("/srv/in.csv", run),
              "/srv/.ombry-" + run.text() + ".ombrypart");
    // A file in the root must not gain a second slash, and a bare name, checked next, must stay
    // relative with no slash in front.
    EXPECT_EQ(TransferNames::remotePartialPath("/in.csv", run),
              "/.ombry-" + run.text() + ".ombrypart");
    EXPECT_EQ(TransferNames::remotePartialPath("in.csv", run),
              ".ombry-" + run.text() + ".ombrypart");
}

TEST(TransferItemTest, KeepBothNameRule) {
    // The number goes before the last extension only, so "a.b.c" becomes "a.b 2.c". A leading dot
    // does not start an extension, which is why ".bashrc" gets its number at the end.
    const struct {
        const char* name;
        const char* made;
    } rows[] = {{"report.pdf", "report 2.pdf"},
                {"notes", "notes 2"},
                {"a.b.c", "a.b 2.c"},
                {"archive.tar.gz", "archive.tar 2.gz"},
                {".bashrc", ".bashrc 2"}};
    for (const auto& row : rows) EXPECT_EQ(TransferNames::keepBothName(row.name, "2"), row.made);
}

TEST(TransferItemTest, LocalKeepBothSkipsTakenNamesAndDanglingLinks) {
    TemporaryFolder folder("ombry-keep-both");
    const auto at = [&](const std::string& name) { return (folder.path / name).string(); };
    writeFile(at("report.pdf"), "x");
    EXPECT_EQ(TransferNames::uniqueLocalURL(at("report.pdf")), at("report 2.pdf"));
    // An existence check that follows links would report this name as free, although the directory
    // entry is there. The link must count as taken, so the next answer is number 3.
    std::filesystem::create_symlink(folder.path / "nowhere", at("report 2.pdf"));
    EXPECT_EQ(TransferNames::uniqueLocalURL(at("report.pdf")), at("report 3.pdf"));
    writeFile(at("Makefile"), "x");
    EXPECT_EQ(TransferNames::uniqueLocalURL(at("Makefile")), at("Makefile 2"));
}

TEST(TransferItemTest, LocalKeepBothFallsBackToAUUIDWhenEveryNumberIsTaken) {
    TemporaryFolder folder("ombry-keep-both");
    writeFile(folder.path / "photo.jpg", "x");
    // Occupies each number from 2 to the limit, both included. The temporary stream creates an
    // empty file and closes it at the end of the statement.
    for (int n = 2; n <= TransferNames::lastLocalKeepBothNumber; ++n)
        std::ofstream(folder.path / ("photo " + std::to_string(n) + ".jpg"));
    const std::string made = TransferNames::uniqueLocalURL((folder.path / "photo.jpg").string());
    const std::string name = std::filesystem::path(made).filename().string();
    // 6 characters of "photo ", 36 of UUID text and 4 of ".jpg" make 46, so the UUID starts at
    // index 6 and the extension at index 42.
    ASSERT_EQ(name.size(), std::string("photo ").size() + 36 + 4) << name;
    EXPECT_EQ(name.substr(0, 6), "photo ");
    EXPECT_TRUE(VarekAICore::UUID::parse(name.substr(6, 36)));
    EXPECT_EQ(name.substr(42), ".jpg");
}

TEST(TransferItemTest, RemoteKeepBothAsksTheHost) {
    FakeTransferBackend host;
    host.putFile("/srv/x.txt", "x");
    host.putDanglingLink("/srv/x 2.txt");
    EXPECT_EQ(TransferNames::uniqueRemotePath("/srv/x.txt", host), "/srv/x 3.txt");
    // Nothing was put at this relative path, yet the answer carries a 2: the helper does not offer
    // the original name itself.
    EXPECT_EQ(TransferNames::uniqueRemotePath("x.txt", host), "x 2.txt");

    // Unlike the local helper, the remote one has no UUID to fall back on and throws when its
    // numbers run out.
    for (int n = 2; n <= TransferNames::lastRemoteKeepBothNumber; ++n)
        host.putFile("/srv/x " + std::to_string(n), "");
    // The calls above also asked the host, so the count restarts before the call it is meant to
    // measure.
    host.existsQueries = 0;
    try {
        TransferNames::uniqueRemotePath("/srv/x", host);
        ADD_FAILURE() << "no failure";
    } catch (const TransferFailure& failure) {
        EXPECT_STREQ(failure.what(), "Skipped: the destination exists.");
    }
    // One question for each number from 2 to 999 makes 998, so no name is asked about twice.
    EXPECT_EQ(host.existsQueries, 998);
}

TEST(TransferItemTest, HexPairs) {
    std::array<std::uint8_t, 32> digest{};
    // The cast keeps the value modulo 256. Index 2 gives 18, hex 12, while index 31 gives 279,
    // which wraps to 23, hex 17. Indexes 0 and 1 show that small values keep their leading zero.
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 9);
    const auto pairs = TransferNames::hexPairs(digest);
    ASSERT_EQ(pairs.size(), 32u);
    EXPECT_EQ(pairs[0], "00");
    EXPECT_EQ(pairs[1], "09");
    EXPECT_EQ(pairs[2], "12");
    EXPECT_EQ(pairs[31], "17");  // 279 mod 256
    // The well-known SHA-256 test value for "abc", so the helper is checked against the standard
    // and not against itself.
    EXPECT_EQ(sha256Text("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace OmbryLibrary
