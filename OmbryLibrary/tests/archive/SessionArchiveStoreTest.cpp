/*
 * Runs a SessionArchiveStore against real folders on disk and checks what it saves, lists, opens,
 * deletes and refuses. A test makes a temporary folder, builds a store over it with a fixed key or
 * a key from the test keyring, changes files behind the store's back, and then compares the
 * reported failure case and the names left in the folder. State lives in the files, so a second
 * store made over the same folder with the same key sees what the first one saved. Several tests
 * rely on the order in which the store makes its checks, because the case it reports shows which
 * check came first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/archive/ArchiveFolder.h"
#include "OmbryLibrary/archive/SessionArchiveCodec.h"
#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/FailureCaseOf.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/SystemKeychainBackend.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Store = SessionArchiveStore;
using Case = SessionArchiveStoreFailureCase;
using StorePointer = std::shared_ptr<const SessionArchiveStore>;
using Bytes = std::vector<std::uint8_t>;
using Testing::TemporaryFolder;
using Testing::waitUntil;
using VarekAICore::UUID;

// The keyring tests hand this group to the store and also use it to build the item they remove, so
// both must name the same value.
constexpr const char* accessGroup = "TESTTEAM.com.vareklab.ombry";

// Fills 32 bytes with one value, so equal fills give equal keys and different fills give different
// ones: a folder made with fill 1 must refuse fill 9.
OmbryCrypto::SymmetricKey keyOf(std::uint8_t fill) {
    return OmbryCrypto::SymmetricKey(Bytes(32, fill));
}

// The name stays the same throughout one test, so reopening finds the key stored earlier, while
// the test name and process id keep tests and parallel runs from sharing a key. Call it only while
// a test is running, because current_test_info() is null otherwise.
std::string service() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test.archives.") + info->name() + "." + std::to_string(::getpid());
}

// Waits for the asynchronous make on a loop of its own. A failed make comes out as an exception,
// which is why callers can wrap this in storeFailureOf.
StorePointer withFixture(const fs::path& folder, std::uint8_t fill = 1) {
    OmbryAsync::ManualRunLoop loop;
    return Testing::runAndWait(loop, Store::make(folder, keyOf(fill)));
}

// Gives the store no key, only the group and service under which to look for one. The shared test
// keyring is set up before make runs.
StorePointer withKeyring(const fs::path& folder) {
    OmbryKeychain::Testing::TestKeyring::shared();
    OmbryAsync::ManualRunLoop loop;
    return Testing::runAndWait(loop, Store::make(folder, accessGroup, service()));
}

// Turns a thrown store failure into its case. An empty optional never equals a case, so EXPECT_EQ
// against a case also fails when there is none.
template <typename Body>
std::optional<Case> storeFailureOf(Body&& body) {
    return Testing::failureCaseOf<Store::Failure>(body);
}

// An ACL entry that grants nothing, so the mode bits stay 0600.
void addACLEntry(const fs::path& file) {
    // Once a file has an ACL, the group bits of its mode show the ACL mask. Setting the mask to
    // nothing keeps them at 0, and -n stops setfacl from working out another mask, so a check of
    // the mode alone would notice no change.
    const auto command = "setfacl -n -m u:nobody:---,m::--- '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Everything but the title and time is fixed, so two calls with the same arguments compare equal.
// Tests use this to save one payload and compare the opened one with a freshly built copy.
SessionArchivePayload payloadOf(std::string title, double capturedAt = 800'000'000) {
    SessionArchivePayload payload;
    payload.capturedAt = capturedAt;
    payload.engineBuild = "ombry-text-v1";
    payload.title = std::move(title);
    payload.directory = "/home/someone";
    payload.fallbackText = "$ ls\nfile\n";
    return payload;
}

// Every name in the folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order. After sorting, the dot names come before archive
    // names, as '.' sorts below digits and letters, so expected lists read .archive-key-check,
    // .lock, then the archive.
    std::ranges::sort(names);
    return names;
}

// Sets the mode to exactly 0600 whatever the umask, so that a refusal in a test comes from the
// name, size or content and not from the permissions.
void writePrivate(const fs::path& file, const std::string& bytes) {
    Testing::writeFile(file, bytes);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// A file of the given size without writing its bytes.
void writeSparse(const fs::path& file, off_t size) {
    writePrivate(file, "");
    // Growing an empty file leaves a hole: the reported size is the full one, but hardly any disk
    // space is used.
    ASSERT_EQ(::truncate(file.c_str(), size), 0);
}

// The random part gives every call a new name, so loops can add many leftovers without overwriting
// one.
std::string stageName() {
    return std::string(Store::stagePrefix) + UUID::random().text();
}

TEST(SessionArchiveStoreTest, adoptsAnEmptyFolderWithTheKeyringKey) {
    TemporaryFolder temporary;
    // Neither folder exists yet, so make has to create both levels, and the checks below expect
    // mode 0700 on the parent too.
    const auto folder = temporary.path / "Application Support" / "Session Archives";
    const auto store = withKeyring(folder);
    EXPECT_EQ(store->directory(), folder);
    EXPECT_EQ(store->key().byteCount(), 32u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".archive-key-check", ".lock"}));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);

    // The second store must find the key the first one left in the keyring. Had it made a new one,
    // it could not open what the first store saves below.
    const auto again = withKeyring(folder);
    EXPECT_TRUE(std::ranges::equal(again->key().bytes(), store->key().bytes()));
    const auto id = UUID::random();
    store->save(payloadOf("first"), id);
    EXPECT_EQ(again->open(id), payloadOf("first"));

    // Another key never opens the folder, and leaves it as it was.
    const auto before = namesIn(folder);
    EXPECT_EQ(storeFailureOf([&] { withFixture(folder, 9); }), Case::invalidStore);
    EXPECT_EQ(namesIn(folder), before);
}

TEST(SessionArchiveStoreTest, aKeyRemovedFromTheKeyringLeavesEverythingInPlace) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto id = UUID::random();
    withKeyring(folder)->save(payloadOf("kept"), id);
    // Group, service and account together must match the item the store created, or the removal
    // would miss it and the next open would succeed.
    const VarekSecurity::KeychainItemKey item{service(), std::string(Store::keyAccount),
                                              accessGroup};
    VarekSecurity::SystemKeychainBackend().remove(
        item.query(VarekSecurity::KeychainSyncMatch::any));
    const auto before = namesIn(folder);
    EXPECT_EQ(storeFailureOf([&] { withKeyring(folder); }), Case::missingKey);
    // With the key gone, make must neither write a new key check nor touch the archive, since a
    // fresh key could not open what is already there.
    EXPECT_EQ(namesIn(folder), before);
    try {
        withKeyring(folder);
    } catch (const Store::Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "The archive key is missing. Existing archives have been retained.");
    }
}

TEST(SessionArchiveStoreTest, keychainNamesAreChecked) {
    TemporaryFolder temporary;
    OmbryAsync::ManualRunLoop loop;
    // The rows are an empty group, a group with an unexpanded build variable, and an empty service
    // name.
    for (const auto& [group, name] : std::vector<std::pair<std::string, std::string>>{
             {"", "s"}, {"$(AppIdentifierPrefix)com.vareklab.ombry", "s"}, {accessGroup, ""}}) {
        EXPECT_EQ(storeFailureOf([&] {
                      Testing::runAndWait(loop, Store::make(temporary.path / "a", group, name));
                  }),
                  Case::unsafeLocation);
    }
    // The names are refused before the folder is created, so a bad configuration leaves nothing on
    // disk.
    EXPECT_FALSE(fs::exists(temporary.path / "a"));
}

TEST(SessionArchiveStoreTest, foldersThatAreNotEmptyStoresAreNeverAdopted) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    fs::create_directory(folder, temporary.path);
    // Mode 0700 rules out the permissions as the reason for refusal. What remains is an archive
    // name in a folder without a key check.
    fs::permissions(folder, fs::perms::owner_all);
    writePrivate(folder / (UUID::random().text() + ".ombryarchive"), "not an archive");
    EXPECT_EQ(storeFailureOf([&] { withFixture(folder); }), Case::invalidStore);
    fs::remove_all(folder);

    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    writePrivate(folder / "notes.txt", "hello");
    EXPECT_EQ(storeFailureOf([&] { withFixture(folder); }), Case::unsafeLocation);
    // The refused folder has gained a lock file but no key check, so it has not been turned into a
    // store.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".lock", "notes.txt"}));
}

// What makes a store refuse to work: each row spoils a working store in one way.
TEST(SessionArchiveStoreTest, unsafeFoldersAndEntriesStopEveryOperation) {
    struct Row {
        const char* name;
        // Gets the store's folder, which lies inside the temporary one, so a row can also put
        // files beside it through "..".
        std::function<void(const fs::path& folder)> spoil;
        // False only for the foreign name, which is noticed by listing the folder. The other rows
        // spoil the folder itself, the lock or the key check, which open looks at as well.
        bool stopsOpen = true;
    };
    const std::vector<Row> rows{
        {"a foreign name", [](auto& f) { writePrivate(f / "readme", "x"); }, false},
        {"folder mode 0755",
         [](auto& f) {
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
         }},
        {"lock mode 0644",
         [](auto& f) {
             // Adding bits to 0600 gives 0644. Without the add option the call would replace the
             // mode and take away the owner's access.
             fs::permissions(f / ".lock", fs::perms::group_read | fs::perms::others_read,
                             fs::perm_options::add);
         }},
        {"key check mode 0640",
         [](auto& f) {
             fs::permissions(f / ".archive-key-check", fs::perms::group_read,
                             fs::perm_options::add);
         }},
        {"key check with an ACL entry", [](auto& f) { addACLEntry(f / ".archive-key-check"); }},
        {"key check hard-linked",
         [](auto& f) { fs::create_hard_link(f / ".archive-key-check", f / "../linked"); }},
        {"key check a symbolic link",
         [](auto& f) {
             // The genuine file moves out of the folder and the link leads back to it, so the
             // content is still right and no foreign name appears. Only the link itself can cause
             // the refusal.
             fs::rename(f / ".archive-key-check", f / "../moved");
             fs::create_symlink(f / "../moved", f / ".archive-key-check");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for every row keeps one row's damage from causing the next row's failure.
        TemporaryFolder temporary;
        const auto folder = temporary.path / "archives";
        const auto store = withFixture(folder);
        const auto id = UUID::random();
        store->save(payloadOf("a"), id);
        row.spoil(folder);
        EXPECT_EQ(storeFailureOf([&] { store->inventory(); }), Case::unsafeLocation);
        // Opening one archive reads no listing.
        if (row.stopsOpen)
            EXPECT_EQ(storeFailureOf([&] { store->open(id); }), Case::unsafeLocation);
        else
            EXPECT_EQ(store->open(id), payloadOf("a"));
        EXPECT_EQ(storeFailureOf([&] { store->save(payloadOf("b"), UUID::random()); }),
                  Case::unsafeLocation);
        EXPECT_EQ(storeFailureOf([&] { withFixture(folder); }), Case::unsafeLocation);
        // A refusal must not cost the user data: the archive saved before the damage is still
        // there.
        EXPECT_TRUE(fs::exists(folder / Store::fileName(id)));
    }
}

TEST(SessionArchiveStoreTest, unsafeArchiveFiles) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    const auto linked = UUID::random();
    const auto withACL = UUID::random();
    store->save(payloadOf("linked"), linked);
    store->save(payloadOf("acl"), withACL);
    // The second name lies outside the store, so the listing is unchanged and only the file's link
    // count gives it away.
    fs::create_hard_link(folder / Store::fileName(linked), temporary.path / "second-link");
    addACLEntry(folder / Store::fileName(withACL));
    for (const auto& id : {linked, withACL}) {
        EXPECT_EQ(storeFailureOf([&] { store->open(id); }), Case::unsafeLocation);
        EXPECT_EQ(storeFailureOf([&] {
                      // Only the identifier is real here. The empty digest could not match either,
                      // so unsafeLocation rather than archiveChanged shows that the file is
                      // checked before its digest is compared.
                      store->deleteArchive(Store::Record{id, "", 0, "", {}});
                  }),
                  Case::unsafeLocation);
    }
    // Saving checks every entry; the inventory counts them unreadable and leaves them.
    EXPECT_EQ(storeFailureOf([&] { store->save(payloadOf("new"), UUID::random()); }),
              Case::unsafeLocation);
    // A spoiled key check stops the inventory altogether, but a spoiled archive costs only its own
    // record, so the two bad files give no records and a count of 2.
    const auto inventory = store->inventory();
    EXPECT_TRUE(inventory.records.empty());
    EXPECT_EQ(inventory.unreadableArchives, 2u);
    EXPECT_TRUE(fs::exists(folder / Store::fileName(linked)));
    EXPECT_TRUE(fs::exists(folder / Store::fileName(withACL)));
}

TEST(SessionArchiveStoreTest, aSymbolicLinkedFolderIsUnsafe) {
    TemporaryFolder temporary;
    const auto real = temporary.path / "real";
    // The linked folder is a working store for this same key, so the link is the only thing left
    // to refuse.
    withFixture(real);
    fs::create_directory_symlink(real, temporary.path / "link");
    EXPECT_EQ(storeFailureOf([&] { withFixture(temporary.path / "link"); }), Case::unsafeLocation);
}

TEST(SessionArchiveStoreTest, aLockHeldByAnotherProcessMakesOperationsBusy) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    const auto holding = temporary.path / "holding";
    // flock keeps the lock itself (-o: not its command) until the marker is removed.
    Testing::ChildProcess holder({"/usr/bin/flock", "-x", "-o", (folder / ".lock").string(),
                                  "/bin/sh", "-c",
                                  "touch '" + holding.string() + "'; while [ -e '" +
                                      holding.string() + "' ]; do sleep 0.02; done"});
    // The shell creates the marker only after flock has the lock, so once the marker exists the
    // lock is surely held.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(holding); }));
    EXPECT_EQ(storeFailureOf([&] { store->inventory(); }), Case::busy);
    EXPECT_EQ(storeFailureOf([&] { store->save(payloadOf("x"), UUID::random()); }), Case::busy);
    EXPECT_EQ(storeFailureOf([&] { withFixture(folder); }), Case::busy);
    // Removing the marker ends the shell's loop, then flock exits and the lock is released.
    fs::remove(holding);
    int status = 0;
    ASSERT_EQ(::waitpid(holder.pid(), &status, 0), holder.pid());
    // waitpid has already reaped the child and the system may reuse its pid, so the wrapper must
    // let go of it.
    holder.forget();
    EXPECT_TRUE(waitUntil([&] {
        try {
            store->inventory();
            return true;
        } catch (const Store::Failure& failure) {
            // Any other failure ends the wait as well, because this step asks only whether the
            // lock is free again.
            return failure.failureCase() != Case::busy;
        }
    }));
}

// Each operation opens the lock file anew, so operations of one process exclude each other too.
TEST(SessionArchiveStoreTest, anOperationOfThisProcessHoldingTheLockMakesOthersBusy) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    {
        // The lock lasts as long as this object, hence the inner block. Inside it a random
        // identifier gives busy, and after it missingArchive, so the lock is taken before the file
        // is looked for.
        const auto held = lockArchiveFolder(folder);
        EXPECT_EQ(storeFailureOf([&] { store->open(UUID::random()); }), Case::busy);
        EXPECT_EQ(storeFailureOf([&] { store->deleteArchive(Store::Record{}); }), Case::busy);
    }
    EXPECT_EQ(storeFailureOf([&] { store->open(UUID::random()); }), Case::missingArchive);
}

TEST(SessionArchiveStoreTest, savingIsIdempotentAndNeverReplaces) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    const auto id = UUID::random();
    store->save(payloadOf("build"), id);
    const auto file = folder / Store::fileName(id);
    const auto bytes = Testing::contentsOf(file);
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    store->save(payloadOf("build"), id);
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    // Writing a new file and renaming it over the old one would change the inode even if the bytes
    // were equal, so the same inode shows that the second save left the file alone.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(Testing::contentsOf(file), bytes);
    EXPECT_EQ(storeFailureOf([&] { store->save(payloadOf("other"), id); }), Case::archiveExists);
    EXPECT_EQ(Testing::contentsOf(file), bytes);
    // No stage file may remain, neither after the repeated save nor after the refused one.
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{".archive-key-check", ".lock", Store::fileName(id)}));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A file already under the name that does not decode: the codec's failure is passed on.
    const auto damaged = UUID::random();
    writePrivate(folder / Store::fileName(damaged), "OQSA\x02");
    // The exception is the codec's own type and not a store failure, so storeFailureOf does not
    // fit here.
    EXPECT_THROW(store->save(payloadOf("x"), damaged), SessionArchiveCodec::Failure);
}

TEST(SessionArchiveStoreTest, entryAndSizeQuotas) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    // Leftover stage files of killed saves count toward the limits.
    for (int i = 0; i < 99; ++i) writePrivate(folder / stageName(), "x");
    // Leaving out the key check, 99 stage files and this archive make 100 entries, which is still
    // accepted. The next save would be the 101st and is refused.
    store->save(payloadOf("hundredth"), UUID::random());
    EXPECT_EQ(storeFailureOf([&] { store->save(payloadOf("one more"), UUID::random()); }),
              Case::quota);
    // The stage files are not archives: the inventory ignores them.
    EXPECT_EQ(store->inventory().records.size(), 1u);
    // A listing accepts 101 names (the key check, 99 stage files, one archive) and no more.
    writePrivate(folder / stageName(), "x");
    // Leaving out the lock file, the folder now holds 102 names: the key check, 100 stage files
    // and one archive.
    EXPECT_EQ(storeFailureOf([&] { store->inventory(); }), Case::quota);

    // A separate folder, since the first one is already over the entry limit and would report
    // quota whatever the sizes.
    TemporaryFolder other;
    const auto sized = other.path / "archives";
    const auto sizedStore = withFixture(sized);
    // Seven files of 18 MiB and a new archive of about 2 MiB pass 128 MiB.
    for (int i = 0; i < 7; ++i) writeSparse(sized / stageName(), Store::maximumArchiveBytes);
    auto large = payloadOf("large");
    // Seven files of 18 MiB take 126 of the 128 MiB, so the state alone fills the remaining 2 MiB
    // exactly. The title, the other fields and the encoding then push the total over the limit.
    large.terminalState.assign(Store::maximumStoreBytes - 7 * Store::maximumArchiveBytes, 1);
    EXPECT_EQ(storeFailureOf([&] { sizedStore->save(large, UUID::random()); }), Case::quota);
    // Giving up 200 bytes leaves room for that overhead. The save that follows also shows that the
    // refused one left no large file behind to count against the limit.
    large.terminalState.resize(large.terminalState.size() - 200);
    EXPECT_NO_THROW(sizedStore->save(large, UUID::random()));
    // A file over the archive limit.
    writeSparse(sized / stageName(), Store::maximumArchiveBytes + 1);
    EXPECT_EQ(storeFailureOf([&] { sizedStore->save(payloadOf("small"), UUID::random()); }),
              Case::quota);
}

TEST(SessionArchiveStoreTest, openFindsOnlyAuthenticArchives) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    const auto id = UUID::random();
    auto payload = payloadOf("opened");
    payload.terminalState = {0, 1, 2};
    store->save(payload, id);
    EXPECT_EQ(store->open(id), payload);
    EXPECT_EQ(storeFailureOf([&] { store->open(UUID::random()); }), Case::missingArchive);
    // Moved to another identifier's name: never opens under it.
    const auto other = UUID::random();
    // The bytes are untouched and the key is right, so the failure shows that an archive is bound
    // to the identifier it was saved under.
    fs::rename(folder / Store::fileName(id), folder / Store::fileName(other));
    EXPECT_EQ(storeFailureOf([&] { store->open(other); }), Case::invalidArchive);
    try {
        store->open(other);
    } catch (const Store::Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "The requested archive could not be authenticated or decoded.");
    }
}

TEST(SessionArchiveStoreTest, inventoryListsNewestFirstAndCountsTheUnreadable) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    // Three archives with an equal time test how ties are ordered. The others get different times,
    // so their places do not depend on random identifiers.
    std::vector<UUID> sameTime{UUID::random(), UUID::random(), UUID::random()};
    for (const auto& id : sameTime) store->save(payloadOf("same", 500), id);
    const auto newest = UUID::random();
    store->save(payloadOf("newest", 900), newest);
    const auto renamed = UUID::random();
    store->save(payloadOf("renamed", 700), renamed);
    const auto renamedTo = UUID::random();
    fs::rename(folder / Store::fileName(renamed), folder / Store::fileName(renamedTo));
    const auto lower = UUID::random();
    store->save(payloadOf("lower", 600), lower);
    auto lowerName = Store::fileName(lower);
    // The store accepts only the exact spelling that fileName produces, so the lower-cased name
    // counts as unreadable although it spells the same identifier.
    std::ranges::transform(lowerName, lowerName.begin(), ::tolower);
    fs::rename(folder / Store::fileName(lower), folder / lowerName);
    writePrivate(folder / "not-a-uuid.ombryarchive", "x");
    writePrivate(folder / stageName(), "leftover");

    const auto inventory = store->inventory();
    // The three are the renamed archive, the lower-cased one and the name without a UUID. The
    // stage file is in neither count, which leaves the newest archive and the three of equal time
    // as records.
    EXPECT_EQ(inventory.unreadableArchives, 3u);
    ASSERT_EQ(inventory.records.size(), 4u);
    EXPECT_EQ(inventory.records[0].id, newest);
    EXPECT_EQ(inventory.records[0].title, "newest");
    EXPECT_EQ(inventory.records[0].capturedAt, 900);
    EXPECT_EQ(inventory.records[0].engineBuild, "ombry-text-v1");
    // The digest covers the whole file as stored, not the decoded payload. Deleting relies on it
    // to notice a file that was replaced after the listing.
    const auto bytes = Testing::contentsOf(folder / Store::fileName(newest));
    EXPECT_EQ(inventory.records[0].ciphertextDigest,
              OmbryCrypto::Sha256::digest(
                  {std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}));
    // Records of equal time are listed by ascending identifier text, so the expected identifiers
    // are sorted the same way. They fill places 1 to 3, after the newest at 0.
    std::ranges::sort(sameTime, {}, &UUID::text);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(inventory.records[i + 1].id, sameTime[i]);
    EXPECT_TRUE(fs::exists(folder / Store::fileName(renamedTo)));
    EXPECT_TRUE(fs::exists(folder / lowerName));

    // An archive file over the archive limit ends the inventory.
    writeSparse(folder / Store::fileName(UUID::random()), Store::maximumArchiveBytes + 1);
    // Unlike a damaged archive, an oversized one is not counted as unreadable but fails the whole
    // call.
    EXPECT_EQ(storeFailureOf([&] { store->inventory(); }), Case::quota);
}

TEST(SessionArchiveStoreTest, deleteRemovesOnlyTheArchiveTheRecordDescribes) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "archives";
    const auto store = withFixture(folder);
    const auto kept = UUID::random();
    const auto removed = UUID::random();
    store->save(payloadOf("kept"), kept);
    store->save(payloadOf("removed"), removed);
    // This listing is taken once and reused below, so its records grow stale on purpose as the
    // files change.
    const auto records = store->inventory().records;
    // Works only for identifiers in that listing, because the result of find is dereferenced
    // without a test for the end.
    const auto recordOf = [&](const UUID& id) {
        return *std::ranges::find(records, id, &Store::Record::id);
    };

    store->deleteArchive(recordOf(removed));
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{".archive-key-check", ".lock", Store::fileName(kept)}));
    EXPECT_EQ(storeFailureOf([&] { store->deleteArchive(recordOf(removed)); }),
              Case::missingArchive);

    // Replaced since the listing by another archive under the same identifier.
    const auto file = folder / Store::fileName(kept);
    // The replacement uses the same identifier and key, so it authenticates. Only its digest
    // differs from the record, which leads to archiveChanged.
    const auto replacement = SessionArchiveCodec::encode(payloadOf("replaced"), kept, store->key());
    writePrivate(temporary.path / "replacement",
                 std::string(replacement.begin(), replacement.end()));
    // The file is prepared outside the store and renamed over the old one, so the folder never
    // holds an extra name.
    fs::rename(temporary.path / "replacement", file);
    EXPECT_EQ(storeFailureOf([&] { store->deleteArchive(recordOf(kept)); }), Case::archiveChanged);
    EXPECT_EQ(Testing::contentsOf(file), std::string(replacement.begin(), replacement.end()));

    // A file that does not authenticate is never deleted.
    writePrivate(file, "OQSA\x01 damaged beyond repair, but long enough to be an envelope....");
    // These bytes do not match the recorded digest either, so invalidArchive rather than
    // archiveChanged shows that authentication comes before the comparison.
    EXPECT_EQ(storeFailureOf([&] { store->deleteArchive(recordOf(kept)); }), Case::invalidArchive);
    EXPECT_TRUE(fs::exists(file));
    // The three names are the key check, the lock and the damaged archive.
    EXPECT_EQ(namesIn(folder).size(), 3u);
}

// The texts for missingKey and invalidArchive are not in this table, as the tests that provoke
// those failures compare them.
TEST(SessionArchiveStoreTest, failureTexts) {
    const std::vector<std::pair<Store::Failure, const char*>> rows{
        {Store::Failure::io(28), "Archive storage I/O failed (errno 28)."},
        {Store::Failure(Case::busy), "Another Ombry process is using the archive store."},
        {Store::Failure(Case::invalidStore),
         "The archive store could not be authenticated. Existing archives have been retained."},
        {Store::Failure(Case::archiveChanged),
         "The archive changed. Reopen Session Archives to review it."},
        {Store::Failure(Case::archiveExists),
         "This archive identifier already belongs to another save."},
        {Store::Failure(Case::quota), "The archive store size limit was reached."},
        {Store::Failure(Case::missingArchive), "The requested archive is unavailable."},
        {Store::Failure(Case::unsafeLocation),
         "The archive directory or one of its files is unsafe."},
    };
    for (const auto& [failure, text] : rows) EXPECT_STREQ(failure.what(), text);
    // The number given to io() stays readable through error() and is not only part of the text.
    EXPECT_EQ(Store::Failure::io(28).error(), 28);
}

}  // namespace
}  // namespace OmbryLibrary
