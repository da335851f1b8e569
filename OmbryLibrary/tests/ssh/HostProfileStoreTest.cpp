/*
 * Tests a store that keeps host profiles in one JSON file and rereads that file around each
 * change. A change takes in what is on disk, is applied in memory and then written, so edits made
 * by others survive. A file that cannot be read gives an empty store with a reason, stays
 * untouched while only read, and is moved aside before the first write. If writing fails the
 * change remains in memory until a reload. The tests check results through a second store on the
 * same path, which sees only what reached the disk.
 */
#include "OmbryLibrary/ssh/HostProfileStore.h"

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::HostProfileStore;
using OmbryLibrary::PortForward;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;

std::string contentsOf(const fs::path& file) {
    // Binary mode and a raw buffer copy give the exact bytes, which the comparisons of damaged
    // files depend on.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission bits together with the set-id and sticky bits and drops the file type,
    // so the result compares directly with values such as 0600.
    return info.st_mode & 07777;
}

// Keeps the order of the profiles, so a comparison also checks the sorting.
std::vector<std::string> destinationsOf(const std::vector<HostProfile>& profiles) {
    std::vector<std::string> out;
    for (const auto& profile : profiles) out.push_back(profile.destination);
    return out;
}

// The files beside the store's file whose names mark them as moved aside.
std::vector<fs::path> asideFiles(const fs::path& folder) {
    // The folder must exist, because the iterator throws otherwise. Matching the prefix leaves the
    // rest of the name free.
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("ssh-hosts.json.unreadable-")) out.push_back(entry.path());
    return out;
}

HostProfile profileOf(std::string destination) {
    HostProfile profile;
    profile.destination = std::move(destination);
    return profile;
}

// 09:30 UTC on a whole second, so it passes through the file's date format without loss.
const HostProfile::Date march1 = sys_days(year(2026) / 3 / 1) + hours(9) + minutes(30);

class HostProfileStoreTest : public ::testing::Test {
protected:
    TemporaryFolder temporary;
    // Neither of these two levels exists at the start, so a first write has to create both. The
    // paths are built from the temporary folder, which must therefore be declared before them.
    fs::path folder = temporary.path / "data" / "ombry";
    fs::path file = folder / "ssh-hosts.json";
};

TEST_F(HostProfileStoreTest, NothingIsCreatedUntilTheFirstWrite) {
    HostProfileStore store(file);
    EXPECT_TRUE(store.allProfiles().empty());
    EXPECT_FALSE(store.profile("db1"));
    EXPECT_FALSE(store.readProblem());
    // Checks the upper of the two missing levels, which covers the lower one as well: asking for
    // profiles must leave no trace on disk.
    EXPECT_FALSE(fs::exists(temporary.path / "data"));

    // Deleting an unknown host still writes the file, which makes it a first write with no hosts
    // in it.
    store.deleteProfile("never-saved");
    // The text ends at the closing brace with no newline after it.
    EXPECT_EQ(contentsOf(file), "{\n  \"hosts\" : [],\n  \"version\" : 1\n}");
    // Each folder the store creates is open to its owner only, the outer one included, and the
    // file can be read and written by its owner alone.
    EXPECT_EQ(modeOf(temporary.path / "data"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(HostProfileStoreTest, WritesTheExactForm) {
    HostProfile full = profileOf("ops@db1");
    full.displayName = "DB one";
    full.group = "prod";
    full.tags = {"x"};
    full.environment = HostEnvironment::custom("East/Prod", "#ff0000");
    full.port = 2222;
    full.jumps = {"bastion:22"};
    full.forwards = {{PortForward::Kind::local, "8080:localhost:80", true}};
    full.transport = HostProfile::Transport::mosh;
    full.persistence = HostProfile::Persistence::tmux;
    full.tmuxSession = "work";
    full.remoteIntegration = false;
    full.agentSocket = "/tmp/agent.sock";
    full.notes = "line1\nline2 \"q\"";
    // The 750 milliseconds are there to be lost: the file holds whole seconds.
    full.lastConnected = march1 + milliseconds(750);

    HostProfileStore store(file);
    store.save(full);
    // Saved second but written first, since the hosts are sorted by destination.
    store.save(profileOf("alpha"));
    // Fixes the layout byte for byte: keys in alphabetical order, a space on both sides of the
    // colon, slashes escaped as "\/", empty lists on one line, and unset values left out. A change
    // in any of these fails here even if the file would still decode.
    EXPECT_EQ(contentsOf(file), R"({
  "hosts" : [
    {
      "autoReconnect" : true,
      "destination" : "alpha",
      "environment" : {
        "kind" : "none"
      },
      "forwards" : [],
      "jumps" : [],
      "persistence" : "none",
      "remoteIntegration" : true,
      "tags" : [],
      "tmuxSession" : "ombry",
      "transport" : "ssh"
    },
    {
      "agentSocket" : "\/tmp\/agent.sock",
      "autoReconnect" : true,
      "destination" : "ops@db1",
      "displayName" : "DB one",
      "environment" : {
        "color" : "#ff0000",
        "kind" : "custom",
        "label" : "East\/Prod"
      },
      "forwards" : [
        {
          "enabled" : true,
          "kind" : "local",
          "spec" : "8080:localhost:80"
        }
      ],
      "group" : "prod",
      "jumps" : [
        "bastion:22"
      ],
      "lastConnected" : "2026-03-01T09:30:00Z",
      "notes" : "line1\nline2 \"q\"",
      "persistence" : "tmux",
      "port" : 2222,
      "remoteIntegration" : false,
      "tags" : [
        "x"
      ],
      "tmuxSession" : "work",
      "transport" : "mosh"
    }
  ],
  "version" : 1
})");
    EXPECT_EQ(modeOf(file), 0600u);

    // Read back: the same profile, its date to the whole second.
    store.reload();
    // Only the date differs from what was saved: 09:30:00.750 comes back as 09:30:00.
    HostProfile expected = full;
    expected.lastConnected = march1;
    EXPECT_EQ(store.profile("ops@db1"), expected);
    EXPECT_EQ(HostProfileStore(file).allProfiles(), (std::vector<HostProfile>{profileOf("alpha"), expected}));
}

TEST_F(HostProfileStoreTest, SortsByNormalisedScalars) {
    HostProfileStore store(file);
    for (const char* destination : {"db2", "alpha", "Zeta", "db10"}) store.save(profileOf(destination));
    // Compared by code value, not by language or number: "Z" (0x5A) comes before "a" (0x61), and
    // "db10" before "db2" because "1" is lower than "2".
    const std::vector<std::string> order{"Zeta", "alpha", "db10", "db2"};
    EXPECT_EQ(destinationsOf(store.allProfiles()), order);
    EXPECT_EQ(destinationsOf(HostProfileStore(file).allProfiles()), order) << "written in the same order";
}

TEST_F(HostProfileStoreTest, ComposedAndDecomposedAccentsNameOneHost) {
    HostProfileStore store(file);
    // The bytes C3 A9 are U+00E9, while "e" followed by CC 81 is U+0065 and U+0301. The texts look
    // the same and are equal once normalised, so lookup, update and delete must all match on the
    // normalised form.
    store.save(profileOf("caf\xC3\xA9"));                                   // é as one scalar
    store.recordConnected("cafe\xCC\x81", march1);                          // e and a combining acute
    ASSERT_EQ(store.allProfiles().size(), 1u);
    EXPECT_EQ(store.profile("cafe\xCC\x81")->lastConnected, march1);
    // Normalising serves the comparison only. Recording a connection under the other spelling does
    // not rewrite the stored one.
    EXPECT_EQ(store.allProfiles().front().destination, "caf\xC3\xA9") << "the saved text is kept";
    store.deleteProfile("cafe\xCC\x81");
    EXPECT_TRUE(store.allProfiles().empty());
}

TEST_F(HostProfileStoreTest, RecordConnected) {
    HostProfileStore store(file);
    HostProfile saved = profileOf("db1");
    // Values other than the defaults, so an update that rebuilt the profile from its destination
    // would lose them and fail.
    saved.port = 2222;
    saved.tags = {"a"};
    store.save(saved);

    store.recordConnected("db1", march1);
    saved.lastConnected = march1;
    EXPECT_EQ(store.profile("db1"), saved) << "only lastConnected changes";

    // An unknown host is not an error here: it is added with defaults and the given date.
    store.recordConnected("new.example", march1);
    HostProfile added = profileOf("new.example");
    added.lastConnected = march1;
    EXPECT_EQ(store.profile("new.example"), added);
    EXPECT_EQ(HostProfileStore(file).allProfiles().size(), 2u);
}

TEST_F(HostProfileStoreTest, ReadingRules) {
    fs::create_directories(folder);
    struct Case {
        std::string text;
        std::vector<std::string> destinations;
    };
    // These files are odd but readable: another version number, a repeated destination, and a
    // version written as 1.0. None may raise a problem, since a problem would move the file aside
    // at the next write.
    const Case cases[] = {
        {R"({"version":2,"hosts":[]})", {}},
        {R"({"version":1,"hosts":[{"destination":"db1","port":1},{"destination":"db2"},{"destination":"db1","port":2}]})",
         {"db1", "db2"}},
        {R"({"version":1.0,"hosts":[{"destination":"x"}]})", {"x"}},
    };
    for (const auto& c : cases) {
        writeFile(file, c.text);
        HostProfileStore store(file);
        EXPECT_EQ(destinationsOf(store.allProfiles()), c.destinations) << c.text;
        EXPECT_FALSE(store.readProblem()) << c.text;
    }
    // The file now holds the text of the last case, which has only "x", so the lookup is empty and
    // the fallback profile has no port.
    EXPECT_EQ(HostProfileStore(file).profile("db1").value_or(HostProfile{}).port, std::nullopt);
    // With ports 1 and 2 for one destination, the entry read last wins.
    writeFile(file, R"({"version":1,"hosts":[{"destination":"db1","port":1},{"destination":"db1","port":2}]})");
    EXPECT_EQ(HostProfileStore(file).profile("db1")->port, 2) << "the later duplicate is kept";

    writeFile(file, R"({"version":2,"hosts":[]})");
    HostProfileStore store(file);
    store.recordConnected("db1", march1);
    // The file said version 2; a write puts the store's own version in its place.
    EXPECT_NE(contentsOf(file).find("\"version\" : 1"), std::string::npos);
}

// Each file that exists but does not yield its hosts: an empty store and a clear reason, the file
// untouched by reading, then moved aside whole (0600) before the first write.
TEST_F(HostProfileStoreTest, UndecodableFilesAreMovedAsideBeforeTheFirstWrite) {
    using Case = HostProfileStore::Failure::Case;
    struct Fixture {
        std::string text;
        Case failure;
    };
    // One bad host spoils the file even when its neighbour is good, since loading only "keep1"
    // would drop "keep2" at the next write. The junk text gives its length, 10, because it begins
    // with a zero byte that would otherwise end the string at once. The 100000 open brackets must
    // be refused without running out of stack. An empty file counts as undecodable too, not as a
    // store without hosts.
    const Fixture fixtures[] = {
        {R"({"version":1,"hosts":[{"destination":"keep1"},{"destination":"keep2","lastConnected":"2026-03-01T09:30:00.5Z"}]})",
         Case::undecodable},
        {R"({"version":1,"hosts":[{"destination":"keep1"},{"destination":"keep2","port":"22"}]})", Case::undecodable},
        {R"({"version":"1","hosts":[{"destination":"keep1"}]})", Case::undecodable},
        {R"({"hosts":[{"destination":"keep1"}]})", Case::undecodable},
        {R"({"version":1,"hosts":{"destination":"keep1"}})", Case::undecodable},
        {"{\"version\":1,\"hosts\":[{\"destination\":\"keep1\"}", Case::undecodable},
        {std::string("\x00\xFF\xFE{junk\x80\x01", 10), Case::undecodable},
        {"{\"version\":1,\"hosts\":[{\"destination\":\"k\xFF\"}]}", Case::undecodable},
        {std::string(100000, '['), Case::undecodable},
        {"", Case::undecodable},
    };
    for (const auto& fixture : fixtures) {
        // A folder for each fixture, so the count of files moved aside starts from zero every
        // time.
        TemporaryFolder own;
        const fs::path path = own.path / "ssh-hosts.json";
        writeFile(path, fixture.text);
        HostProfileStore store(path);
        EXPECT_TRUE(store.allProfiles().empty());
        // Must stop the test here, because the lines below dereference the problem.
        ASSERT_TRUE(store.readProblem());
        EXPECT_EQ(store.readProblem()->failureCase(), fixture.failure);
        // The message names the file, so a user can find what could not be read.
        EXPECT_NE(std::string(store.readProblem()->what()).find(path.string()), std::string::npos);
        EXPECT_EQ(contentsOf(path), fixture.text) << "reading leaves the file untouched";

        // The first write: the old file has to be out of the way under its new name before the
        // fresh one takes the path.
        store.recordConnected("new", march1);
        const auto aside = asideFiles(own.path);
        ASSERT_EQ(aside.size(), 1u) << fixture.text.substr(0, 60);
        EXPECT_EQ(contentsOf(aside.front()), fixture.text) << "every saved host is still there";
        EXPECT_EQ(modeOf(aside.front()), 0600u);
        EXPECT_EQ(destinationsOf(HostProfileStore(path).allProfiles()), std::vector<std::string>{"new"});

        // The file at the path is now the store's own and decodes, so this write has nothing to
        // move.
        store.recordConnected("newer", march1);
        EXPECT_EQ(asideFiles(own.path).size(), 1u) << "moved aside once";
        EXPECT_EQ(destinationsOf(HostProfileStore(path).allProfiles()), (std::vector<std::string>{"new", "newer"}));
    }
}

TEST_F(HostProfileStoreTest, OtherThingsAtThePathAreMovedAsideNotRead) {
    using Case = HostProfileStore::Failure::Case;
    struct Fixture {
        const char* name;
        void (*make)(const fs::path&);
        Case failure;
        fs::file_type type;
    };
    // Each entry puts something at the path that must be judged by its type or size before its
    // contents are read.
    const Fixture fixtures[] = {
        {"directory",
         [](const fs::path& path) {
             fs::create_directory(path);
             writeFile(path / "inside", "kept");
         },
         Case::notARegularFile, fs::file_type::directory},
        {"fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, Case::notARegularFile,
         fs::file_type::fifo},
        {"sparse file over the size limit",
         [](const fs::path& path) {
             writeFile(path, "");
             // Extending an empty file sets its size without writing data, so the test passes the
             // limit by one byte and needs almost no disk space.
             fs::resize_file(path, OmbryLibrary::HostProfileFile::maximumSize + 1);
         },
         Case::tooLarge, fs::file_type::regular},
    };
    for (const auto& fixture : fixtures) {
        TemporaryFolder own;
        const fs::path path = own.path / "ssh-hosts.json";
        fixture.make(path);
        // Opening a FIFO for reading normally waits for a writer, and there is none. The store has
        // to find out what it is without such a wait, or this line would hang.
        HostProfileStore store(path);
        EXPECT_TRUE(store.allProfiles().empty()) << fixture.name;
        ASSERT_TRUE(store.readProblem()) << fixture.name;
        EXPECT_EQ(store.readProblem()->failureCase(), fixture.failure) << fixture.name;

        store.save(profileOf("db1"));
        const auto aside = asideFiles(own.path);
        ASSERT_EQ(aside.size(), 1u) << fixture.name;
        // Asks for the type without opening the entry or following a link, so what was moved is
        // the original thing and not a copy of its contents.
        EXPECT_EQ(fs::symlink_status(aside.front()).type(), fixture.type) << fixture.name;
        if (fixture.type == fs::file_type::directory) {
            // The directory was renamed whole, with the file inside it.
            EXPECT_EQ(contentsOf(aside.front() / "inside"), "kept");
        }
        EXPECT_EQ(destinationsOf(HostProfileStore(path).allProfiles()), std::vector<std::string>{"db1"}) << fixture.name;
    }
}

TEST_F(HostProfileStoreTest, AHandEditBetweenTwoConnectionsIsKept) {
    HostProfileStore store(file);
    store.recordConnected("first", march1);

    // Someone edits the file by hand: a new host, and a change to the first.
    HostProfileStore editor(file);
    HostProfile first = *editor.profile("first");
    first.notes = "edited by hand";
    writeFile(file, R"({"version":1,"hosts":[{"destination":"first","notes":"edited by hand",
        "lastConnected":"2026-03-01T09:30:00Z"},{"destination":"by-hand","port":2200}]})");

    // The store last saw a file with one host. It has to read again before it writes, or "by-hand"
    // and the new notes would be lost.
    store.recordConnected("second", march1 + hours(1));
    HostProfileStore reader(file);
    EXPECT_EQ(destinationsOf(reader.allProfiles()), (std::vector<std::string>{"by-hand", "first", "second"}));
    EXPECT_EQ(reader.profile("first")->notes, "edited by hand");
    EXPECT_EQ(reader.profile("by-hand")->port, 2200);
    // The merged result is also held in memory, not only written to the file.
    EXPECT_EQ(destinationsOf(store.allProfiles()), destinationsOf(reader.allProfiles()));

    // A hand edit that breaks the file: it is moved aside, the change is written over what was
    // in memory.
    writeFile(file, "{ broken");
    store.deleteProfile("first");
    EXPECT_EQ(asideFiles(folder).size(), 1u);
    // The broken text gives no hosts, so the change applies to the three in memory: "by-hand",
    // "first" and "second" without "first". Starting from the unreadable file instead would have
    // left an empty list.
    EXPECT_EQ(destinationsOf(HostProfileStore(file).allProfiles()), (std::vector<std::string>{"by-hand", "second"}));
}

TEST_F(HostProfileStoreTest, AFailedWriteKeepsTheChangeInMemory) {
    fs::create_directories(temporary.path);
    // A regular file stands where a folder is needed, so creating the path below it fails whatever
    // rights the user has.
    writeFile(temporary.path / "data", "a regular file where the folder should be");
    HostProfileStore store(file);
    EXPECT_THROW(store.save(profileOf("db1")), HostProfileStore::Failure);
    // The exception reports the failed write only; the host can still be used for the rest of the
    // session.
    EXPECT_EQ(destinationsOf(store.allProfiles()), std::vector<std::string>{"db1"});
    try {
        // Removes nothing, but the store tries to write all the same, so the same failure appears.
        store.deleteProfile("zz");
        ADD_FAILURE() << "the delete was written";
    } catch (const HostProfileStore::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), HostProfileStore::Failure::Case::folderNotCreated);
        // The system's text for ENOTDIR is part of the message, so the cause is visible and not
        // only the failed step.
        EXPECT_NE(std::string(failure.what()).find("Not a directory"), std::string::npos) << failure.what();
    }
    store.recordConnected("db2", march1);  // never throws
    // The host from the failed save is still there beside the new one, so a later failure does not
    // undo earlier changes.
    EXPECT_EQ(destinationsOf(store.allProfiles()), (std::vector<std::string>{"db1", "db2"}));
    // Reloading takes the state of the disk, where nothing was ever written, and so gives up both
    // unsaved hosts.
    store.reload();
    EXPECT_TRUE(store.allProfiles().empty());
}

TEST_F(HostProfileStoreTest, ConcurrentCallersLoseNothing) {
    // One store shared by all threads. Each call reads the file, changes the list and writes it
    // back, so the steps must not interleave: two calls starting from the same list would lose one
    // of the hosts.
    HostProfileStore store(file);
    constexpr int threads = 4;
    constexpr int perThread = 10;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                store.recordConnected("h" + std::to_string(t) + "-" + std::to_string(i), march1);
        });
    // Joined before counting, and before the store the threads refer to goes out of scope.
    for (auto& worker : workers) worker.join();
    // Counts through a new store, so the hosts must have reached the file and not just the shared
    // memory.
    EXPECT_EQ(HostProfileStore(file).allProfiles().size(), std::size_t(threads * perThread));
}

TEST(HostProfileStoreLocation, DataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may stop being valid once setenv changes the
    // variable.
    const std::string before = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(HostProfileStore::defaultFile(), fs::path("/xdg/data/ombry/ssh-hosts.json"));
    ::unsetenv("XDG_DATA_HOME");
    // Without the variable the leading part depends on the machine, so only the last two
    // components are checked.
    EXPECT_EQ(HostProfileStore::defaultFile().filename(), "ssh-hosts.json");
    EXPECT_EQ(HostProfileStore::defaultFile().parent_path().filename(), "ombry");
    // Restored only if it was set before. Otherwise the unsetenv above has already left it as it
    // was, and an empty value would not be the same as none.
    if (saved) ::setenv("XDG_DATA_HOME", before.c_str(), 1);
}

}  // namespace

namespace {

// Every proper prefix of a valid file, and the file with any one byte made non-ASCII: refused
// with a reason, never a crash.
TEST(HostProfileFileHostile, TruncatedAndCorruptedFilesReadOrAreRefused) {
    TemporaryFolder own;
    HostProfile full = profileOf("ops@db1");
    full.environment = HostEnvironment::custom("x", "#ff0000");
    full.forwards = {{PortForward::Kind::local, "8080:localhost:80", true}};
    full.lastConnected = march1;
    // Two hosts, one plain and one with nested objects, a list and a date, so the cuts and flipped
    // bytes below fall in every kind of structure the encoder writes here.
    const std::string valid = OmbryLibrary::HostProfileFile::encode({profileOf("alpha"), full});
    // A fresh file for each variant: rewriting one file in place makes the file system flush it.
    int made = 0;
    // Returns both the hosts and the problem, so the same helper serves the damaged variants and
    // the intact file.
    const auto readBack = [&](const std::string& bytes) {
        const fs::path path = own.path / std::to_string(made++);
        writeFile(path, bytes);
        auto contents = OmbryLibrary::HostProfileFile(path).read();
        fs::remove(path);
        return contents;
    };
    // Starts at length 0, the empty file, and stops one byte short of the whole. Even that longest
    // prefix is refused, because the last byte is the closing brace and no newline follows it.
    for (std::size_t length = 0; length < valid.size(); ++length)
        EXPECT_TRUE(readBack(valid.substr(0, length)).problem) << length << ": no proper prefix is a whole file";
    for (std::size_t at = 0; at < valid.size(); ++at) {
        std::string corrupted = valid;
        // The text is plain ASCII, so this sets the high bit of one byte, for example 0x7B to
        // 0xFB. With ASCII on either side such a byte cannot be part of a valid UTF-8 sequence,
        // wherever it stands.
        corrupted[at] = static_cast<char>(corrupted[at] ^ 0x80);
        EXPECT_TRUE(readBack(corrupted).problem) << at << ": invalid UTF-8 or JSON is refused";
    }
    // The intact bytes must read back in full, which shows that the refusals above come from the
    // damage and not from the helper or the sample.
    EXPECT_EQ(readBack(valid).hosts, (std::vector<HostProfile>{profileOf("alpha"), full}));
}

}  // namespace
