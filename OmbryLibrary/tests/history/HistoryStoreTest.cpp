/*
 * Drives the history store against real SQLite files and checks both what it answers and what is
 * left on disk. Most tests open a store through the fixture, write entries, and then read them
 * back or change the file with raw SQL before reading or reopening. Stores opened as temporaries
 * close at the end of their statement, which matters before raw access, key changes and byte
 * comparisons. Without a key a file is at schema 1; opening it with a key upgrades it to schema 2.
 * The remaining tests cover refusals, limits, deletion, locking and a full disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/HistoryStore.h"
#include "OmbryLibrary/tests/history/HistoryStoreFixture.h"
#include "VarekSecurity/envelope/Envelope.h"

namespace OmbryLibrary {
namespace {

using Testing::commandsOf;
using Testing::entryAt;
using Testing::rawQuery;

class HistoryStoreTest : public Testing::HistoryStoreFixture {};

// Compares the whole error and not just its type. An exception of another type passes through and
// fails the test.
template <typename Call>
void expectStoreError(Call&& call, const HistoryStoreError& expected) {
    try {
        call();
        ADD_FAILURE() << "no error; expected " << expected.what();
    } catch (const HistoryStoreError& error) {
        EXPECT_EQ(error, expected) << error.what();
    }
}

// Failures to open sealed data arrive as Envelope::Failure and not as HistoryStoreError, so they
// need a helper of their own.
template <typename Call>
void expectEnvelopeFailure(Call&& call, VarekSecurity::Envelope::FailureCase expected) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const VarekSecurity::Envelope::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), expected) << failure.what();
    }
}

TEST_F(HistoryStoreTest, aNewFileWithAKeyIsAtSchemaTwo) {
    // The temporary store is gone after this statement, so the queries below see a closed
    // database.
    openEncrypted();
    EXPECT_EQ(version(), "2");
    EXPECT_EQ(rawQuery(file, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::string>{"history_crypto", "imports", "secure_commands"}));
    EXPECT_EQ(rawQuery(file, "SELECT cleanup_pending FROM history_crypto"),
              std::vector<std::string>{"0"});
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: owner access alone for the
    // file, and for its folder below.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(HistoryStoreTest, aPlaintextFileUpgradesAndVerifies) {
    std::vector<HistoryEntry> written;
    for (int index = 0; index < 5; ++index) {
        // Start times alternate between 100 and 101: entries 0, 2 and 4 share the first, 1 and 3
        // the second. Sorting by time and then by write order gives the sequence expected below.
        auto entry = entryAt("echo " + std::to_string(index), 100.0 + (index % 2));
        entry.cwd = "/w";
        entry.exitCode = index;
        entry.duration = 0.5;
        entry.source = HistoryEntry::Source::bash;
        written.push_back(entry);
    }
    {
        auto plain = openStore(std::nullopt);
        EXPECT_EQ(plain->append(written), 5u);
        // No entries are passed, so the count is 0, yet the import itself is recorded with its
        // path in clear text.
        EXPECT_EQ(plain->recordImport(HistoryEntry::Source::zsh, {}, "/home/u/.zsh_history", 1),
                  0u);
    }
    EXPECT_EQ(version(), "1");
    EXPECT_EQ(rawQuery(file, "SELECT path FROM imports"),
              std::vector<std::string>{"/home/u/.zsh_history"});
    auto store = openEncrypted();
    EXPECT_EQ(version(), "2");
    // Equal start times keep their write order.
    const std::vector<std::string> expected{"echo 0", "echo 2", "echo 4", "echo 1", "echo 3"};
    EXPECT_EQ(commandsOf(store->recent(std::nullopt)), expected);
    // Compares the full entry, so folder, exit code, duration and source must survive the upgrade
    // as well.
    EXPECT_EQ(store->recent(std::nullopt).at(0), written.at(0));
    // The import row stays but its clear path is removed; rawQuery shows SQL NULL as this word.
    EXPECT_EQ(rawQuery(file, "SELECT path FROM imports"), std::vector<std::string>{"NULL"});
    EXPECT_TRUE(rawQuery(file, "SELECT name FROM sqlite_master WHERE name='commands'").empty());
    // Dropping the old table is not enough: its text must also be gone from free pages and the
    // companion files.
    EXPECT_EQ(allFileBytes().find("echo 3"), std::string::npos);
}

TEST_F(HistoryStoreTest, invalidUTF8InLegacyRowsStopsTheUpgrade) {
    openStore(std::nullopt)->append({entryAt("ls", 1)});
    // The bytes are "ls" followed by FF, which cannot occur in UTF-8. The cast stores them as text
    // without checking.
    rawQuery(file, "INSERT INTO commands(command, started_at) VALUES (CAST(X'6C73FF' AS TEXT), 2)");
    const auto before = allFileBytes();
    expectStoreError(
        [&] { openEncrypted(); },
        HistoryStoreError::sql("Legacy history contains invalid UTF-8. Existing data has been "
                               "retained; repair a copy before retrying migration."));
    EXPECT_EQ(version(), "1");
    // Both rows are still there, the valid one included: the upgrade happens whole or not at all.
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM commands"), std::vector<std::string>{"2"});
}

TEST_F(HistoryStoreTest, refusalsLeaveTheFileAsItWas) {
    openEncrypted()->append({entryAt("make", 1)});
    const auto before = Testing::contentsOf(file);
    // A wrong key is noticed while opening, before any entry is asked for.
    expectEnvelopeFailure([&] { openStore(Testing::randomCipher()); },
                          VarekSecurity::Envelope::FailureCase::authenticationFailed);
    expectStoreError([&] { openStore(std::nullopt); }, HistoryStoreError::encryptionRequired());
    // Neither refusal may write, so the file must match byte for byte.
    EXPECT_EQ(Testing::contentsOf(file), before);
    EXPECT_EQ(commandsOf(openEncrypted()->recent(std::nullopt)), std::vector<std::string>{"make"});

    // One above the schema the store writes. The key still fits, so the version alone causes the
    // refusal.
    rawQuery(file, "PRAGMA user_version=3");
    try {
        openEncrypted();
        ADD_FAILURE() << "a newer file opened";
    } catch (const HistoryStoreError& error) {
        EXPECT_EQ(error, HistoryStoreError::unsupportedVersion(3));
        EXPECT_STREQ(error.what(), "This history requires a newer Ombry version.");
    }
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(HistoryStoreTest, damagedFilesAreRefusedAndKept) {
    std::filesystem::create_directories(file.parent_path());
    // Long enough for a database page but without an SQLite header.
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    EXPECT_THROW(openEncrypted(), HistoryStoreError);
    EXPECT_EQ(Testing::contentsOf(file), std::string(4096, 'x'));

    std::filesystem::remove(file);
    openEncrypted()->append({entryAt("one", 1), entryAt("two", 2)});
    std::filesystem::resize_file(file, 1000);  // truncated inside the first pages
    const auto truncated = Testing::contentsOf(file);
    // Which exception comes depends on where the damage is met, so any type will do; the unchanged
    // bytes are what counts.
    EXPECT_ANY_THROW(openEncrypted());
    EXPECT_EQ(Testing::contentsOf(file), truncated);
}

TEST_F(HistoryStoreTest, noKeyAtTheDefaultLocationIsRefusedBeforeAnythingIsMade) {
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    EXPECT_EQ(HistoryStore::defaultURL(), folder.path / "xdg/ombry/history.sqlite");
    // The path takes a detour through ".." but names the default location, so a plain text
    // comparison would not recognise it. Elsewhere a store without a key is allowed, as other
    // tests here show.
    expectStoreError(
        [&] { HistoryStore(folder.path / "xdg/ombry/../ombry/history.sqlite", std::nullopt, {}); },
        HistoryStoreError::encryptionRequired());
    // Even the outer folder is absent, so the refusal comes before directories are created.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "xdg"));
}

TEST_F(HistoryStoreTest, recordAcceptsOnlyRecordableNonSecretCommands) {
    auto store = openEncrypted();
    struct Case {
        std::string command;
        bool accepted;
    };
    // A leading blank, a command made of whitespace, one over 4,096 bytes and a secret are turned
    // away. Trailing blanks are accepted.
    const Case cases[] = {
        {"", false},
        {" ls", false},
        {"\tls", false},
        {std::string(4097, 'a'), false},
        {" \n\t\r\n", false},
        {"echo SECRET", false},
        {std::string(4096, 'a'), true},
        {"ls  ", true},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(store->record(entryAt(item.command, 5)), item.accepted) << item.command.size();
    }
    // record answers whether a command was accepted; waiting comes before the count so that
    // pending writes are included.
    store->waitForPendingWrites();
    EXPECT_EQ(store->count(), 2);
    EXPECT_FALSE(store->writeFailure());
}

TEST_F(HistoryStoreTest, recentTakesTheNewestOldestFirst) {
    auto store = openEncrypted();
    // Written out of time order, with two entries at time 2. Of equal times the later written
    // counts as newer, so recent(2) takes c and b2, leaves b out, and returns them oldest first.
    store->append({entryAt("c", 3), entryAt("a", 1), entryAt("b", 2), entryAt("b2", 2)});
    EXPECT_TRUE(store->recent(0).empty());
    // A negative limit gives nothing, unlike nullopt, which gives all entries.
    EXPECT_TRUE(store->recent(-4).empty());
    EXPECT_EQ(commandsOf(store->recent(2)), (std::vector<std::string>{"b2", "c"}));
    EXPECT_EQ(commandsOf(store->recent(3)), (std::vector<std::string>{"b", "b2", "c"}));
}

TEST_F(HistoryStoreTest, tamperedRowsFailEveryReadThatMeetsThem) {
    auto store = openEncrypted();
    store->append({entryAt("first", 1), entryAt("second", 2)});
    // The start time stands in a column beside the sealed payload. Moving it by one second makes
    // the two disagree, which the read must notice.
    rawQuery(file, "UPDATE secure_commands SET started_at = started_at + 1 WHERE id = 1");
    expectStoreError([&] { store->recent(std::nullopt); },
                     HistoryStoreError::sql("history timestamp mismatch"));
    // Undoes the change, and both rows read again: the failure came from that value and left
    // nothing behind.
    rawQuery(file, "UPDATE secure_commands SET started_at = started_at - 1 WHERE id = 1");
    EXPECT_EQ(store->recent(std::nullopt).size(), 2u);
    // Exchanges the payloads of rows 1 and 2, as 3 - id turns each into the other. The copy is
    // needed because an update in place would read a payload already replaced. Both payloads were
    // sealed with the right key, but each must open in its own row alone.
    rawQuery(
        file,
        "CREATE TABLE swap AS SELECT id, payload FROM secure_commands; UPDATE secure_commands SET "
        "payload = (SELECT payload FROM swap WHERE swap.id = 3 - secure_commands.id); DROP TABLE "
        "swap;");
    expectEnvelopeFailure([&] { store->recent(1); },
                          VarekSecurity::Envelope::FailureCase::authenticationFailed);
    rawQuery(file,
             "UPDATE secure_commands SET identity = NULL WHERE id = 1");  // refused by NOT NULL
    // The refused update changed nothing, so this read meets the payloads still exchanged.
    EXPECT_ANY_THROW(store->recent(std::nullopt));
}

TEST_F(HistoryStoreTest, retentionKeepsTheCutOffItself) {
    auto store = openEncrypted();
    const double now = 1'000'000;
    // The cut-off lies 86,400 seconds before now: "old" is half a second beyond it and "edge"
    // exactly on it.
    store->append(
        {entryAt("old", now - 86'400 - 0.5), entryAt("edge", now - 86'400), entryAt("new", now)});
    // Zero days acts as one day; otherwise "edge" would be removed too.
    EXPECT_EQ(store->applyRetention(0, now), 1);
    EXPECT_EQ(commandsOf(store->recent(std::nullopt)), (std::vector<std::string>{"edge", "new"}));
    // A negative number must not move the cut-off into the future, which would delete everything.
    EXPECT_EQ(store->applyRetention(-3, now), 0);
}

TEST_F(HistoryStoreTest, exportIsBoundedByCount) {
    auto store = openStore(std::nullopt);
    std::vector<HistoryEntry> entries;
    // Exactly the largest number of entries that an export accepts.
    for (int index = 0; index < 50'000; ++index) entries.push_back(entryAt("e", index));
    store->append(entries);
    EXPECT_THROW(
        try { store->exportEntries(std::nan("")); } catch (const HistoryExport::Failure& failure) {
            // EXPECT_THROW checks the type alone, so the case is compared here and the exception
            // is thrown on for the macro.
            EXPECT_EQ(failure, HistoryExport::Failure(HistoryExport::FailureCase::invalidEntry));
            throw;
        },
        HistoryExport::Failure);
    EXPECT_EQ(store->exportEntries(std::nullopt).size(), 50'000u);
    // The start is inclusive: times 49,990 to 49,999 make ten entries.
    EXPECT_EQ(store->exportEntries(49'990.0).size(), 10u);
    // The 50,001st entry makes the export fail as a whole instead of being cut short.
    store->append({entryAt("one more", 1)});
    try {
        store->exportEntries(std::nullopt);
        ADD_FAILURE() << "50,001 entries exported";
    } catch (const HistoryExport::Failure& failure) {
        EXPECT_EQ(failure, HistoryExport::Failure(HistoryExport::FailureCase::tooManyEntries));
    }
}

TEST_F(HistoryStoreTest, exportIsBoundedByBytes) {
    auto store = openEncrypted();
    std::vector<HistoryEntry> entries;
    auto big = entryAt(std::string(4000, 'x'), 1);
    big.cwd = std::string(1'000'000, 'd');  // fields other than the command are not limited
    // Each entry holds 1,004,000 bytes of text, so 34 make 34,136,000, above the 33,554,432 bytes
    // of 32 MiB. The count is far below its own limit, so the size must be what stops the export.
    for (int index = 0; index < 34; ++index) entries.push_back(big);
    store->append(entries);
    try {
        store->exportEntries(std::nullopt);
        ADD_FAILURE() << "more than 32 MiB exported";
    } catch (const HistoryExport::Failure& failure) {
        EXPECT_EQ(failure, HistoryExport::Failure(HistoryExport::FailureCase::tooLarge));
    }
    // The size limit belongs to the export; ordinary reads still return everything.
    EXPECT_EQ(store->recent(std::nullopt).size(), 34u);
}

TEST_F(HistoryStoreTest, deleteByCommandOpensEveryRow) {
    auto store = openEncrypted();
    // The last two look alike but differ in bytes: one has a composed é, the other an e with a
    // combining accent. Deleting the first spelling removes both.
    store->append({entryAt("keep", 1), entryAt("caf\xC3\xA9", 2), entryAt("cafe\xCC\x81", 3)});
    store->deleteCommand("caf\xC3\xA9");
    EXPECT_EQ(commandsOf(store->recent(std::nullopt)), std::vector<std::string>{"keep"});
}

TEST_F(HistoryStoreTest, clearLeavesNoTextAndKeepsTheImports) {
    for (const bool encrypted : {true, false}) {
        // The second round starts without a file, so no schema or import record carries over from
        // the encrypted one.
        std::filesystem::remove_all(file.parent_path());
        auto store = encrypted ? openEncrypted() : openStore(std::nullopt);
        EXPECT_EQ(store->recordImport(HistoryEntry::Source::bash,
                                      {entryAt("marker-cleared-text", 1)}, "/h/.bash_history", 2),
                  1u);
        store->clear();
        EXPECT_EQ(store->count(), 0);
        // Searched while the store is still open, so clear itself must scrub the log and not leave
        // that to closing.
        EXPECT_EQ(allFileBytes().find("marker-cleared-text"), std::string::npos) << encrypted;
        EXPECT_TRUE(store->hasImported(HistoryEntry::Source::bash));
        // The import record survives the clearing, so importing from the same source again adds
        // nothing and old history does not come back.
        EXPECT_EQ(store->recordImport(HistoryEntry::Source::bash, {entryAt("again", 1)},
                                      "/h/.bash_history", 3),
                  0u);
        EXPECT_EQ(store->count(), 0);
    }
}

TEST_F(HistoryStoreTest, keyPreflight) {
    // No file means no existing key is needed. The same goes for an empty file and a plaintext
    // history below; an encrypted one answers true.
    EXPECT_FALSE(HistoryStore::keyPreflight(file));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file).close();
    EXPECT_FALSE(HistoryStore::keyPreflight(file));
    std::filesystem::remove(file);
    openStore(std::nullopt);
    EXPECT_FALSE(HistoryStore::keyPreflight(file));
    openEncrypted();
    EXPECT_TRUE(HistoryStore::keyPreflight(file));
    EXPECT_EQ(Testing::contentsOf(file).size() > 0, true);

    const auto link = folder.path / "link.sqlite";
    std::filesystem::create_symlink(file, link);
    // The link leads to a valid encrypted history, so it is refused for being a link and not for
    // its content.
    expectStoreError([&] { HistoryStore::keyPreflight(link); },
                     HistoryStoreError::encryptionRequired());
    expectStoreError([&] { HistoryStore::keyPreflight(folder.path); },
                     HistoryStoreError::encryptionRequired());
    const auto fifo = folder.path / "fifo.sqlite";
    // Opening a pipe for reading normally blocks until a writer appears, so the preflight must not
    // simply open what it finds.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expectStoreError([&] { HistoryStore::keyPreflight(fifo); },
                     HistoryStoreError::encryptionRequired());

    const auto other = folder.path / "other.sqlite";
    // A table with user_version still 0 is some other database, unlike the empty file accepted
    // above.
    rawQuery(other, "CREATE TABLE t(x)");
    expectStoreError(
        [&] { HistoryStore::keyPreflight(other); },
        HistoryStoreError::sql("History key preflight found an unrecognized schema version (0)."));
    rawQuery(other, "PRAGMA user_version=-4");
    expectStoreError(
        [&] { HistoryStore::keyPreflight(other); },
        HistoryStoreError::sql("History key preflight found an unrecognized schema version (-4)."));
    // The refused paths are left in place.
    EXPECT_TRUE(std::filesystem::exists(fifo));
    EXPECT_TRUE(std::filesystem::exists(link));
}

// Another connection that holds the file's lock for a moment (as one that closes does for its
// last checkpoint): the preflight and the opening wait for it instead of failing.
TEST_F(HistoryStoreTest, aBrieflyLockedFileIsWaitedFor) {
    openEncrypted()->waitForPendingWrites();
    // Takes the lock on the calling thread and starts the releasing thread afterwards, so the lock
    // is surely held when this returns.
    const auto holdTheLockBriefly = [&] {
        sqlite3* holder = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        // The handle is captured by value because the local variable ends with the outer lambda.
        // The thread then commits and closes it.
        return std::thread([holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        });
    };
    auto release = holdTheLockBriefly();
    EXPECT_NO_THROW(EXPECT_TRUE(HistoryStore::keyPreflight(file)));
    // Must be joined before release is assigned again: assigning to a thread that is still
    // joinable ends the program.
    release.join();

    release = holdTheLockBriefly();
    std::unique_ptr<HistoryStore> reopened;
    EXPECT_NO_THROW(reopened = openEncrypted());
    release.join();
    // Stops here if opening threw, as the pointer would still be null in the next line.
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->count(), 0);
}

TEST_F(HistoryStoreTest, theStoreRefusesSymlinksAndPipesOnlyThroughThePreflight) {
    // Opening a store at a named pipe fails instead of hanging, and the pipe is left alone.
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_ANY_THROW(openEncrypted());
    struct stat status {};
    // lstat looks at the path itself, which shows that the pipe was not replaced by a regular
    // file.
    ASSERT_EQ(::lstat(file.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace OmbryLibrary


namespace OmbryLibrary {
namespace {

// A disk that fills up mid-batch: the batch fails whole with SQLite's message, what was stored
// before stays readable, and the store works again once there is room.
TEST_F(HistoryStoreTest, aFullDiskFailsTheBatchAndKeepsTheRest) {
    auto store = openEncrypted();
    store->append({Testing::entryAt("before", 1)});
    // Nothing may still be waiting to be written when the limit is lowered, or "before" could be
    // lost to it.
    store->waitForPendingWrites();
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit tight = original;
    // Lowers the soft limit alone, so the process may raise it again. With SIGXFSZ ignored, a
    // write beyond 256 KiB returns an error instead of ending the process.
    tight.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::vector<HistoryEntry> batch;
    // 5,000 commands of 200 bytes are 1,000,000 bytes of text, nearly four times the limit, so the
    // batch runs out of room after it has begun.
    for (int index = 0; index < 5000; ++index)
        batch.push_back(Testing::entryAt(std::string(200, 'f'), 2 + index));
    EXPECT_THROW(store->append(batch), HistoryStoreError);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
    // None of the batch may remain, not even the rows that fitted.
    EXPECT_EQ(commandsOf(store->recent(std::nullopt)), std::vector<std::string>{"before"});
    store->append({Testing::entryAt("after", 9000)});
    // Read through a second store while the first is still open, so "after" must have reached the
    // file.
    EXPECT_EQ(commandsOf(openEncrypted()->recent(std::nullopt)),
              (std::vector<std::string>{"before", "after"}));
}

}  // namespace
}  // namespace OmbryLibrary
