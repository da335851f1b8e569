/*
 * Exercises HistoryFeed end to end: opening its storage, recording finished commands, reading,
 * exporting and clearing them, and stopping. Recording is asynchronous, so the tests call
 * record(), then waitForPendingRecords(), and only then look at entries, files or the ranker's
 * counters. The fixture supplies a temporary folder, a clock that the test moves by hand and a
 * ranker that counts calls, all reached by the feed through its dependencies. Encrypted feeds of
 * one test share a keychain service name, so a second feed can reopen what the first one wrote.
 * Two scenarios need a process of their own: a parent test starts this binary again with an
 * environment setting, and the child test skips itself when that setting is absent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/tests/history/HistoryStoreFixture.h"
#include "platform/keychain/testing/TestKeyring.h"
#include "common/testing/SmallFileSystem.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

namespace Policy = VarekSecurity::KeychainGroupPolicy;
using Testing::commandsOf;

// An upper bound, not a delay: waitForStorage returns true as soon as the opening has finished,
// and openFeed reports a failure if it does not.
constexpr auto storageWait = std::chrono::seconds(60);
// Seconds on the scale that HistoryEntry::fromUnix returns, since the import test assigns such a
// value to the same clock.
constexpr double start = 800'000'000;

// The counters are atomic because the feed can call the ranker from its own threads while the test
// thread reads them. failRebuild is a plain bool, so change it only while no record is pending.
struct CountingRanker final : HistoryRankerSink {
    std::atomic<int> recorded = 0;
    std::atomic<int> rebuilds = 0;
    bool failRebuild = false;
    void record(const HistoryEntry&) override { ++recorded; }
    // Adds the size of the batch, so recorded counts entries and not calls: a batch of three
    // raises it by 3.
    void record(const std::vector<HistoryEntry>& entries) override {
        recorded += static_cast<int>(entries.size());
    }
    // Counts before it throws, so a rebuild that fails is included in rebuilds.
    void rebuild(const std::vector<HistoryEntry>&) override {
        ++rebuilds;
        if (failRebuild) throw std::runtime_error("ranker");
    }
};

std::string hexOf(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Two hex digits and the terminating null; the zero padding keeps every byte two digits wide,
    // so 10 becomes "0a".
    char digits[3];
    for (const auto byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

class HistoryFeedTest : public ::testing::Test {
  protected:
    // The settings and now callbacks capture the fixture, so a feed must not use them after the
    // test has ended. The store path is copied here: a test that wants another one has to change
    // storeURL before this call. The settings member has no lock, which is why tests change it
    // before they open a feed.
    HistoryFeed::Dependencies dependencies(Policy::Resolution resolution) {
        HistoryFeed::Dependencies made;
        made.storeURL = storeURL;
        made.settings = [this] { return settings; };
        made.resolution = [resolution] { return resolution; };
        made.keychainService = service();
        made.home = folder.path / "home";
        made.now = [this] { return clock.load(); };
        made.isSecret = [](std::string_view command) {
            return TermPrivacy::Redactor::containsSecrets(command);
        };
        made.host = "testhost";
        made.ranker = ranker;
        return made;
    }
    // Returns once the storage opening has ended, whether or not a store came of it, so
    // statusMessage() is settled for the caller. EXPECT is used because the ASSERT macros need a
    // function that returns void.
    std::shared_ptr<HistoryFeed> openFeed(Policy::Resolution resolution) {
        auto feed = HistoryFeed::make(dependencies(std::move(resolution)));
        EXPECT_TRUE(feed->waitForStorage(storageWait));
        return feed;
    }
    // The shared test keyring is requested before the feed is made, because the opening looks for
    // its key at once. Calling this again in one test uses the same service name and path, and so
    // the same key and file.
    std::shared_ptr<HistoryFeed> encryptedFeed() {
        OmbryKeychain::Testing::TestKeyring::shared();
        return openFeed(
            Policy::Keychain{Policy::Environment::production,
                             Policy::expectedAccessGroup(Policy::Environment::production)});
    }
    static Policy::Resolution memoryOnly() {
        return Policy::MemoryOnlyReason{Policy::MemoryOnlyCase::unconfigured, std::nullopt};
    }
    // Built from the running test's name, for instance "test.feed.retentionSetting", so keys of
    // different tests in the fixture do not meet.
    static std::string service() {
        return std::string("test.feed.") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // Each call moves the clock one second, so successive commands get rising start times and have
    // ended before "now". The first one starts at 800000000, ends at 800000000.5 and leaves the
    // clock at 800000001; the duration is therefore 0.5 each time.
    FinishedCommand command(std::string text, std::optional<std::string> directory = std::nullopt) {
        const double started = clock.load();
        clock = clock.load() + 1;
        return {std::move(text), std::move(directory), started, started + 0.5, 0};
    }
    // The key the feed stored, read back through the kit.
    OmbryCrypto::SymmetricKey storedKey() {
        // Uses the group and service name of encryptedFeed(), which is what makes it find that
        // feed's key. It throws HistoryStoreError when the keyring holds none, and
        // unusableFilesStayAndHistoryStaysInMemory relies on that.
        return HistoryKeyProvider::keyBlocking(
            Policy::Keychain{Policy::Environment::production,
                             Policy::expectedAccessGroup(Policy::Environment::production)},
            service(), true, HistoryKeyProvider::keychainStore);
    }

    // Must stay declared before storeURL, whose initializer reads folder.path; members are
    // initialized in order of declaration.
    Testing::TemporaryFolder folder{"ombry-history-feed"};
    // The fixture does not create the "data" folder. Its absence at the end of a test therefore
    // shows that the feed wrote nothing.
    std::filesystem::path storeURL = folder.path / "data/history.sqlite";
    HistoryFeedSettings settings;
    // Atomic because the feed reads it through the now callback, possibly on another thread, while
    // the test moves it.
    std::atomic<double> clock = start;
    std::shared_ptr<CountingRanker> ranker = std::make_shared<CountingRanker>();
};

// Environment setting that carries the small folder's path to the child process; an empty value
// means an ordinary run, in which the child test is skipped.
constexpr const char* fullDiskChild = "OMBRY_HISTORY_FULL_DISK_CHILD";

// On a disk that fills up, what is recorded waits in memory and is read with the rest; the
// failure is reported once, naming the folder and the cause; once there is room the next save
// stores every entry. In a process of its own, which owns its mount namespace.
TEST_F(HistoryFeedTest, InChildAFullDiskKeepsCommandsInMemoryAndStoresThemOnceThereIsRoom) {
    const std::string root = OmbryKeychain::Testing::childSetting(fullDiskChild);
    if (root.empty()) GTEST_SKIP() << "runs as a child of AFullDiskKeepsCommandsInMemory…";
    const std::filesystem::path small = root;
    // Has to come before the feed is made, so that the store's files land in the 1 MiB file system
    // (1,048,576 bytes). The call returns an empty string on success; otherwise the text appears
    // in the assertion's output, where the parent test looks for the reason.
    ASSERT_EQ(OmbryCommon::Testing::enterSmallFileSystem(small, 1024 * 1024), "");
    storeURL = small / "data" / "history.sqlite";
    auto made = dependencies(memoryOnly());
    // Handing the key over directly lets the store open although the resolution is memory-only, so
    // the child needs no keyring. The same bytes reopen the file at the end.
    const std::vector<std::uint8_t> keyBytes(32, 7);
    made.fixtureKey.emplace(keyBytes);
    std::mutex lock;
    std::vector<std::optional<std::string>> reports;
    // Returns a copy made under the lock, because writeReport can run on a feed thread while the
    // test compares the list.
    const auto reported = [&] {
        const std::lock_guard held(lock);
        return reports;
    };
    // A text is a failure; nullopt announces that saving works again.
    made.writeReport = [&](std::optional<std::string> failure) {
        const std::lock_guard held(lock);
        reports.push_back(std::move(failure));
    };
    auto feed = HistoryFeed::make(made);
    ASSERT_TRUE(feed->waitForStorage(storageWait));
    ASSERT_TRUE(feed->isStoreOpen());
    feed->record(command("echo before"), "S", {});
    // "echo before" must be in the store before the disk is filled, otherwise it would be one more
    // unsaved entry and the mix of stored and waiting entries would go untested.
    feed->waitForPendingRecords();
    OmbryCommon::Testing::fillUp(small / "filler");
    for (int index = 1; index <= 5; ++index)
        feed->record(command("echo full " + std::to_string(index)), "S", {});
    feed->waitForPendingRecords();
    const std::string expected =
        "The command history could not be saved in \u201C" + (small / "data").string() +
        "\u201D: No space left on device. New commands stay in memory and are saved once the "
        "folder can be written again.";
    // Five commands failed to be saved, yet one report is expected: the feed reports the change
    // into failure, not each failed save.
    EXPECT_EQ(reported(), (std::vector<std::optional<std::string>>{expected}));
    EXPECT_EQ(feed->statusMessage(), HistoryFeed::Texts::recordFailed);
    const std::vector<std::string> all = {"echo before", "echo full 1", "echo full 2",
                                          "echo full 3", "echo full 4", "echo full 5"};
    // The stored entry and the five waiting in memory come back as one list, oldest first.
    EXPECT_EQ(commandsOf(feed->recentEntries(10)), all);
    // Still full: trying again changes nothing and says nothing more.
    feed->saveUnsaved();
    feed->waitForPendingRecords();
    EXPECT_EQ(reported().size(), 1u);
    std::filesystem::remove(small / "filler");
    feed->saveUnsaved();
    feed->waitForPendingRecords();
    // The successful save adds exactly one report, the nullopt, after the earlier failure text.
    EXPECT_EQ(reported(), (std::vector<std::optional<std::string>>{expected, std::nullopt}));
    EXPECT_EQ(feed->statusMessage(), HistoryFeed::Texts::isolated);
    EXPECT_EQ(commandsOf(feed->recentEntries(10)), all);
    // Stopping first ends the feed's work on the file, so the store opened next sees its final
    // state.
    feed->stop();
    HistoryStore reopened(storeURL, HistoryCipher{OmbryCrypto::SymmetricKey(keyBytes)}, nullptr);
    // Read through a new store that has no access to the feed's memory, which proves that the five
    // delayed entries reached the file.
    EXPECT_EQ(commandsOf(reopened.recent(std::nullopt)), all);
}

TEST_F(HistoryFeedTest, AFullDiskKeepsCommandsInMemoryAndStoresThemOnceThereIsRoom) {
    const auto small = folder.path / "small";
    std::filesystem::create_directories(small);
    // The folder belongs to this process and is removed with the fixture; the child receives its
    // path through the setting.
    const auto run = OmbryKeychain::Testing::runSelf(
        "HistoryFeedTest.InChildAFullDiskKeepsCommandsInMemoryAndStoresThemOnceThereIsRoom",
        {{fullDiskChild, small.string()}}, false);
    // Systems without user namespaces or tmpfs cannot run the scenario, so the child's message
    // turns into a skip here instead of a failure.
    if (run.output.find("no user namespace") != std::string::npos ||
        run.output.find("no tmpfs") != std::string::npos)
        GTEST_SKIP() << "this system allows no user namespaces: " << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // The exit status alone is not enough: a child that skipped its test also exits with 0, but
    // then reports 0 tests as passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST_F(HistoryFeedTest, memoryOnlyKeepsEntriesInMemoryWithTheReason) {
    auto feed = openFeed(memoryOnly());
    EXPECT_EQ(feed->statusMessage(), "No keyring group is configured. History stays in memory.");
    // Twelve commands against a limit of ten: "echo 0" and "echo 1" fall away, so the list starts
    // at "echo 2" and still runs oldest to newest.
    for (int index = 0; index < 12; ++index)
        feed->record(command("echo " + std::to_string(index)), "S", {});
    feed->waitForPendingRecords();
    const auto recent = feed->recentEntries(10);
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front().command, "echo 2");
    EXPECT_EQ(recent.back().host, "testhost");
    EXPECT_EQ(recent.back().session, "S");
    EXPECT_EQ(recent.back().duration, 0.5);
    EXPECT_TRUE(feed->recentEntries(0).empty());
    EXPECT_FALSE(std::filesystem::exists(storeURL.parent_path()));
    // Memory keeps the retention: entries older than it are pruned by the request.
    clock = start + 91 * HistoryFeed::secondsPerDay;
    EXPECT_TRUE(feed->recentEntries(10).empty());
}

TEST_F(HistoryFeedTest, skippedCommands) {
    auto feed = openFeed(memoryOnly());
    // One sample for each reason to skip: a leading space, a leading tab, an empty text, blanks
    // only, one character over the 4096 limit, and a text for which the isSecret callback returns
    // true.
    const std::vector<std::string> skipped{
        " ls",
        "\tls",
        "",
        " \n ",
        std::string(4097, 'x'),
        "export AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
    for (const auto& text : skipped) feed->record(command(text), "S", {});
    feed->record(command("ls"), "S", {});
    // Exactly at the limit and therefore kept; together with "ls" it makes the two entries
    // expected below.
    feed->record(command(std::string(4096, 'x')), "S", {});
    feed->waitForPendingRecords();
    EXPECT_EQ(feed->recentEntries(100).size(), 2u);
    // Skipped commands must not reach the ranker either, or it could suggest a text that the
    // history refused.
    EXPECT_EQ(ranker->recorded.load(), 2);
}

TEST_F(HistoryFeedTest, retentionSetting) {
    // Values from 1 to 3650 are taken as they are; anything outside that range, or no value, gives
    // 90 and is not clamped to the nearest bound.
    for (const auto& [setting, days] :
         std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>>{
             {0, 90}, {-5, 90}, {3651, 90}, {std::nullopt, 90}, {1, 1}, {3650, 3650}}) {
        EXPECT_EQ(HistoryFeed::retentionDays(setting), days);
    }
}

TEST_F(HistoryFeedTest, hostNames) {
    char buffer[256] = "box.local";
    // The name is cut at the first dot. With the last argument true the buffer is ignored and
    // "localhost" is returned.
    EXPECT_EQ(HistoryFeed::hostName(buffer, sizeof buffer, false), "box");
    EXPECT_EQ(HistoryFeed::hostName(buffer, sizeof buffer, true), "localhost");
    // Fills the whole buffer and leaves no terminating null, so hostName has to stop at the given
    // size: 256 characters and not one beyond.
    std::memset(buffer, 'a', sizeof buffer);
    EXPECT_EQ(HistoryFeed::hostName(buffer, sizeof buffer, false), std::string(256, 'a'));
}

TEST_F(HistoryFeedTest, disabledAtCreationOpensNothing) {
    settings.enabled = false;
    auto feed = openFeed(memoryOnly());
    // The disabled text wins over the memory-only reason, although the resolution would give one.
    EXPECT_EQ(feed->statusMessage(), "History recording is disabled.");
    feed->record(command("ls"), "S", {});
    // Switching recording on later affects new commands only: "ls" stays lost, "pwd" is kept in
    // memory, and no store is opened.
    feed->setEnabled(true);
    feed->record(command("pwd"), "S", {});
    feed->waitForPendingRecords();
    EXPECT_EQ(commandsOf(feed->recentEntries(10)), std::vector<std::string>{"pwd"});
    EXPECT_FALSE(feed->isStoreOpen());
    EXPECT_FALSE(std::filesystem::exists(storeURL.parent_path()));
}

TEST_F(HistoryFeedTest, encryptedHistorySurvivesAndOpensIndependently) {
    std::filesystem::create_directories(folder.path / "repo/.git");
    // A .git folder with a HEAD file is all the feed needs here: the folder gives repoRoot, and
    // the ref line gives the branch "trunk".
    std::ofstream(folder.path / "repo/.git/HEAD") << "ref: refs/heads/trunk\n";
    {
        auto feed = encryptedFeed();
        EXPECT_EQ(feed->statusMessage(), "History is encrypted on this computer.");
        feed->record(command("make test", (folder.path / "repo").string()), "S1", {});
        // Same directory but a remote host. The path belongs to the other machine, so no
        // repository on this one may be attached to the entry.
        feed->record(command("uptime", (folder.path / "repo").string()), "S1", "remote.example");
        feed->waitForPendingRecords();
    }
    // The first feed's reference went away with its scope, so these entries have to come from the
    // file, opened with the key kept in the keyring.
    auto feed = encryptedFeed();
    const auto entries = feed->recentEntries(10);
    ASSERT_EQ(commandsOf(entries), (std::vector<std::string>{"make test", "uptime"}));
    EXPECT_EQ(entries[0].repoRoot, (folder.path / "repo").string());
    EXPECT_EQ(entries[0].gitBranch, "trunk");
    EXPECT_EQ(entries[0].host, "testhost");
    EXPECT_FALSE(entries[1].repoRoot);
    EXPECT_EQ(entries[1].host, "remote.example");

    // The write-ahead log and its index are searched too, since SQLite can hold recent rows there
    // before they reach the main file.
    std::string files;
    for (const auto* suffix : {"", "-wal", "-shm"})
        files += Testing::contentsOf(storeURL.string() + suffix);
    EXPECT_EQ(files.find("make test"), std::string::npos);
    EXPECT_EQ(files.find("uptime"), std::string::npos);

    // A separate Python program opens the file from the path, the hex key and the record label
    // alone. This pins the stored format: a change that the C++ code reads back happily would
    // still fail here.
    const auto command = std::string("/usr/bin/python3 ") + OMBRY_HISTORY_INTEROP +
                         "/open_history.py '" + storeURL.string() + "' " +
                         hexOf(storedKey().bytes()) + " '" +
                         std::string(HistoryStore::recordLabel) + "'";
    std::string output;
    if (auto* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const auto count = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << output;
    }
    std::vector<std::string> opened;
    // Takes only lines closed by a newline. For "a\nb\n" it cuts at 1 and at 3, then starts at 4,
    // finds nothing and ends.
    for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos;
         at = end + 1) {
        opened.push_back(decodeHistoryEntry(output.substr(at, end - at)).command);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"make test", "uptime"}));
}

// The shut-down: stop() returns only once the storage opening (held in the keyring here) and the
// commands queued before it are done, so nothing of the feed reads its settings afterwards; a
// command recorded later is refused.
TEST_F(HistoryFeedTest, stopWaitsForTheOpeningAndTheQueueThenRefusesRecording) {
    OmbryKeychain::Testing::TestKeyring::shared();
    std::promise<void> keyringAnswers;
    // Shared, because the callback that captures it must be copyable, and a plain future is not.
    auto answered = keyringAnswers.get_future().share();
    auto made = dependencies(Policy::Keychain{
        Policy::Environment::production,
        Policy::expectedAccessGroup(Policy::Environment::production)});
    // The capture copies the earlier resolution before the assignment replaces it, so the new
    // callback waits and then gives the old answer instead of calling itself.
    made.resolution = [answered, resolution = made.resolution] {
        answered.wait();
        return resolution();
    };
    // The test's own calls, such as the late record(), may read the settings on this thread;
    // excluding them leaves the reads made by the feed's threads.
    const auto testThread = std::this_thread::get_id();
    std::atomic<bool> stopped = false;
    std::atomic<int> readsAfterStop = 0;
    made.settings = [&, this] {
        if (stopped && std::this_thread::get_id() != testThread) ++readsAfterStop;
        return settings;
    };
    auto feed = HistoryFeed::make(std::move(made));
    feed->record(command("echo queued"), "S", {});
    // Answers from another thread because stop() blocks this one. The 200 ms make it likely that
    // stop() is already waiting when the keyring replies. The promise is declared earlier, so it
    // outlives the joined thread.
    std::jthread keyring([&keyringAnswers] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        keyringAnswers.set_value();
    });
    feed->stop();
    // Set only after stop() has returned, so reads made while it drains the queue are not counted.
    stopped = true;
    ASSERT_TRUE(feed->waitForStorage(storageWait));
    EXPECT_EQ(readsAfterStop.load(), 0) << "the feed's threads read the settings after stop()";
    EXPECT_TRUE(feed->isStoreOpen());
    feed->record(command("echo late"), "S", {});
    // Enabling the feed again must not lift the refusal that stop() put in place.
    feed->setEnabled(true);
    feed->waitForPendingRecords();
    EXPECT_EQ(readsAfterStop.load(), 0);
    EXPECT_EQ(commandsOf(feed->recentEntries(10)), std::vector<std::string>{"echo queued"});
    EXPECT_EQ(ranker->recorded.load(), 1);
    EXPECT_EQ(ranker->rebuilds.load(), 0);
    // A repeated stop() has to return as well.
    feed->stop();
}

TEST_F(HistoryFeedTest, aNamedPipeAsHeadDoesNotStallRecording) {
    std::filesystem::create_directories(folder.path / "repo/.git");
    // Opening a named pipe for reading normally blocks until a writer appears, and none ever does
    // here. A feed that simply opened HEAD would hang in waitForPendingRecords().
    ASSERT_EQ(::mkfifo((folder.path / "repo/.git/HEAD").c_str(), 0600), 0);
    auto feed = openFeed(memoryOnly());
    feed->record(command("ls", (folder.path / "repo").string()), "S", {});
    feed->record(command("pwd"), "S", {});
    feed->waitForPendingRecords();
    const auto entries = feed->recentEntries(10);
    ASSERT_EQ(entries.size(), 2u);
    // The repository is still recognised; just the branch is left out.
    EXPECT_EQ(entries[0].repoRoot, (folder.path / "repo").string());
    EXPECT_FALSE(entries[0].gitBranch);
}

// An entry the store took is not also kept in memory when only the ranker's rebuild failed.
TEST_F(HistoryFeedTest, aFailedRebuildAfterAStoredEntryShowsItOnce) {
    auto feed = encryptedFeed();
    feed->record(command("old"), "S", {});
    feed->waitForPendingRecords();
    clock = clock.load() + 100 * HistoryFeed::secondsPerDay;  // "old" falls out of the retention
    // The queue is empty at this point, so the plain bool can be changed without a race.
    ranker->failRebuild = true;
    // Storing "new" also prunes "old", and the pruning is what makes the feed rebuild the ranker.
    // The rebuild throws after the entry has been stored.
    feed->record(command("new"), "S", {});
    feed->waitForPendingRecords();
    EXPECT_EQ(feed->statusMessage(), "History could not be saved. New entries remain in memory.");
    ranker->failRebuild = false;
    EXPECT_EQ(commandsOf(feed->recentEntries(10)), std::vector<std::string>{"new"});
    // The export is checked as well, because a second copy in memory would show up there too.
    EXPECT_EQ(commandsOf(feed->exportEntries(std::nullopt)), std::vector<std::string>{"new"});
}

TEST_F(HistoryFeedTest, exportStartsAtTheRetentionCutoff) {
    settings.retentionDays = 1;
    auto feed = openFeed(memoryOnly());
    feed->record(command("a"), "S", {});
    // The cutoff is now start + 1 day + 1 second, and "a" began at start, so it is outside the
    // retention.
    clock = clock.load() + 2 * HistoryFeed::secondsPerDay;
    feed->record(command("b"), "S", {});
    feed->waitForPendingRecords();
    // A start of 0.0 asks for everything, but the later of that time and the retention cutoff
    // applies.
    EXPECT_EQ(commandsOf(feed->exportEntries(0.0)), std::vector<std::string>{"b"});
}

TEST_F(HistoryFeedTest, exportSnapshotIsTheRedactedFileOfTheExportEntries) {
    settings.retentionDays = 1;
    auto feed = encryptedFeed();
    feed->record(command("old"), "S", {});
    clock = clock.load() + 2 * HistoryFeed::secondsPerDay;
    feed->record(command("ls", "/srv"), "S", {});
    feed->record(command("make"), "S", {});
    feed->waitForPendingRecords();
    const HistoryExport::Options options{true, false, false, false};
    const auto snapshot = feed->exportSnapshot(0.0, options);
    EXPECT_EQ(snapshot.count, 2);
    // Both ways to an export must give the same bytes, so the feed's shortcut cannot drift away
    // from HistoryExport.
    EXPECT_EQ(snapshot.data, HistoryExport::snapshot(feed->exportEntries(0.0), options).data);
    // The JSON writer escapes the slash, hence "\/srv" in the raw string.
    EXPECT_NE(snapshot.data.find(R"("command":"ls","cwd":"\/srv")"),
              std::string::npos)
        << snapshot.data;
    EXPECT_EQ(snapshot.data.find("\"old\""), std::string::npos);
}

TEST_F(HistoryFeedTest, clearWithoutStore) {
    auto feed = openFeed(memoryOnly());
    feed->record(command("a"), "S", {});
    // A plaintext legacy file and its companions are deleted.
    { HistoryStore(storeURL, std::nullopt, {}).append({Testing::entryAt("legacy", 1)}); }
    // The store does not leave this companion behind by itself, so an empty one is made to prove
    // that clear() removes it.
    std::ofstream(storeURL.string() + "-journal").close();
    feed->clear();
    for (const auto* suffix : {"", "-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(storeURL.string() + suffix)) << suffix;
    }
    EXPECT_TRUE(feed->recentEntries(10).empty());
    // The ranker is rebuilt once by clear(), so that it forgets the removed commands.
    EXPECT_EQ(ranker->rebuilds.load(), 1);
    // An encrypted file is kept.
    { HistoryStore(storeURL, Testing::randomCipher(), {}); }
    // Written as try and catch because the text of the error matters too, not just its type.
    try {
        feed->clear();
        ADD_FAILURE() << "cleared an encrypted file";
    } catch (const HistoryStoreError& error) {
        EXPECT_STREQ(error.what(), HistoryFeed::Texts::clearRetained);
    }
    EXPECT_TRUE(std::filesystem::exists(storeURL));
    // With an encrypted file present that this feed has not opened, an export fails rather than
    // pass off the entries in memory as the whole history.
    EXPECT_THROW(feed->exportEntries(std::nullopt), HistoryStoreError);
}

TEST_F(HistoryFeedTest, clearWithStoreEmptiesEverything) {
    auto feed = encryptedFeed();
    feed->record(command("a"), "S", {});
    feed->waitForPendingRecords();
    feed->clear();
    EXPECT_TRUE(feed->recentEntries(10).empty());
    // Clearing removes the entries but not the storage: the same store goes on taking commands.
    EXPECT_TRUE(feed->isStoreOpen());
}

// Files the feed cannot use are refused with the general text, and nothing is deleted.
TEST_F(HistoryFeedTest, unusableFilesStayAndHistoryStaysInMemory) {
    std::filesystem::create_directories(storeURL.parent_path());
    const auto target = folder.path / "elsewhere.sqlite";
    { HistoryStore(target, std::nullopt, {}); }
    // The target is a valid store, so the refusal is due to the link itself.
    std::filesystem::create_symlink(target, storeURL);
    auto feed = encryptedFeed();
    EXPECT_EQ(feed->statusMessage(), HistoryFeed::Texts::unavailable);
    feed->record(command("kept"), "S", {});
    feed->waitForPendingRecords();
    EXPECT_EQ(commandsOf(feed->recentEntries(5)), std::vector<std::string>{"kept"});
    EXPECT_TRUE(std::filesystem::is_symlink(storeURL));

    std::filesystem::remove(storeURL);
    ASSERT_EQ(::mkfifo(storeURL.c_str(), 0600), 0);
    // The pipe has no writer, so the opening must refuse it without blocking; openFeed would
    // otherwise run into its time limit.
    EXPECT_EQ(encryptedFeed()->statusMessage(), HistoryFeed::Texts::unavailable);
    std::filesystem::remove(storeURL);

    // An encrypted file whose key is not in the keyring: the key is never replaced.
    { HistoryStore(storeURL, Testing::randomCipher(), {}); }
    // Compared byte for byte after the failed opening, so even a rewrite that keeps the file's
    // size would be noticed.
    const auto before = Testing::contentsOf(storeURL);
    EXPECT_EQ(encryptedFeed()->statusMessage(), HistoryFeed::Texts::unavailable);
    EXPECT_EQ(Testing::contentsOf(storeURL), before);
    // The failed opening must not have put a fresh key in the keyring, since such a key could not
    // decrypt the existing file.
    EXPECT_THROW(storedKey(), HistoryStoreError);
}

TEST_F(HistoryFeedTest, importsShellHistoriesOnceWhenAsked) {
    settings.importShellHistory = true;
    const auto home = folder.path / "home";
    std::filesystem::create_directories(home / ".local/share/fish");
    ::setenv("HISTFILE", (home / ".zsh_history").c_str(), 1);
    // zsh stores some bytes as 0x83 followed by the byte with bit 0x20 flipped. Here 0x89 turns
    // back into 0xA9, which gives the UTF-8 bytes C3 A9 expected below.
    std::ofstream(home / ".zsh_history", std::ios::binary)
        << ": 1700000000:0;echo caf\xC3\x83\x89\n";
    // "#inf" is not a whole number of seconds, so it counts as a command and not as a time.
    // "#1700000001" is one and dates "git log".
    std::ofstream(home / ".bash_history") << "#inf\nls -la\n#1700000001\ngit log\n";
    std::ofstream(home / ".local/share/fish/fish_history")
        << "- cmd: fish_cmd\n  when: 1700000002\n";
    // Puts "now" 100 seconds after the oldest dated command, so the imported entries are within
    // the retention.
    clock = HistoryEntry::fromUnix(1'700'000'100);
    {
        auto feed = encryptedFeed();
        // The undated bash lines come first; the rest follow by time across the three shells:
        // 1700000000, 1700000001, 1700000002.
        EXPECT_EQ(commandsOf(feed->recentEntries(10)),
                  (std::vector<std::string>{"#inf", "ls -la", "echo caf\xC3\xA9", "git log",
                                            "fish_cmd"}));
    }
    // The second feed has the same settings and store but must not import again, so the count
    // stays at five.
    std::ofstream(home / ".bash_history", std::ios::app) << "added later\n";
    auto feed = encryptedFeed();
    EXPECT_EQ(feed->recentEntries(10).size(), 5u);
}

}  // namespace
}  // namespace OmbryLibrary

namespace OmbryLibrary {
namespace {

// Needs no fixture, as storeURL() is only asked for paths. The suffix of the build's identifier
// leads to a folder of its own, which keeps a development build away from the normal history.
TEST(HistoryFeedLocationTest, eachBuildKeepsItsOwnFolder) {
    ::setenv("XDG_DATA_HOME", "/data/u", 1);
    EXPECT_EQ(HistoryFeed::storeURL("com.vareklab.ombry", std::nullopt),
              "/data/u/ombry/history.sqlite");
    EXPECT_EQ(HistoryFeed::storeURL("com.vareklab.ombry.dev", std::nullopt),
              "/data/u/ombry-dev/history.sqlite");
    // An explicit support folder replaces the whole data path, and no build name is added to it.
    EXPECT_EQ(HistoryFeed::storeURL("com.vareklab.ombry.dev", std::filesystem::path("/qa/support")),
              "/qa/support/history.sqlite");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // The XDG rules demand an absolute path, so "relative" is ignored and the default below HOME
    // is used.
    EXPECT_EQ(HistoryFeed::storeURL("com.vareklab.ombry", std::nullopt),
              "/home/u/.local/share/ombry/history.sqlite");
}

}  // namespace
}  // namespace OmbryLibrary

namespace OmbryLibrary {
namespace {

// Marks the child run; its value does not matter as long as it is not empty.
constexpr const char* noKeyringChild = "OMBRY_HISTORY_NO_KEYRING_CHILD";

// Prints what it observes instead of checking it, because the expectations are in the parent test,
// which reads this output.
TEST(HistoryFeedNoKeyringTest, InChildWithoutKeyring) {
    if (OmbryKeychain::Testing::childSetting(noKeyringChild).empty())
        GTEST_SKIP() << "child run only";
    Testing::TemporaryFolder folder{"ombry-history-no-keyring"};
    HistoryFeed::Dependencies dependencies;
    dependencies.storeURL = folder.path / "history.sqlite";
    // Takes the policy from the build settings instead of a fixed test value, so the missing
    // keyring is met on the ordinary path.
    dependencies.resolution = [] {
        return Policy::configuration(Policy::buildSettings("com.vareklab.ombry"));
    };
    dependencies.now = [] { return 1000.0; };
    dependencies.host = "h";
    auto feed = HistoryFeed::make(std::move(dependencies));
    ASSERT_TRUE(feed->waitForStorage(std::chrono::seconds(30)));
    feed->record({"ls", std::nullopt, 999, 1000, 0}, "S", std::nullopt);
    feed->waitForPendingRecords();
    // The parent matches these lines literally, with "entries" directly followed by "file", so a
    // change of text or order has to be made in both places.
    std::printf("status=%s\nentries=%zu\nfile=%d\n", feed->statusMessage().c_str(),
                feed->recentEntries(5).size(),
                std::filesystem::exists(folder.path / "history.sqlite") ? 1 : 0);
}

// No Secret Service on the bus: the build stays memory-only and never writes a file.
TEST(HistoryFeedNoKeyringTest, memoryOnlyWithoutAKeyring) {
    // The bus address points to a socket that does not exist, so the child cannot reach a keyring
    // even on a desktop where one is running.
    const auto run = OmbryKeychain::Testing::runSelf(
        "HistoryFeedNoKeyringTest.InChildWithoutKeyring",
        {{noKeyringChild, "1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ombry-bus"}},
        false);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(
        run.output.find("status=No unlocked keyring is available. History stays in memory.\n"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("entries=1\nfile=0\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace OmbryLibrary
