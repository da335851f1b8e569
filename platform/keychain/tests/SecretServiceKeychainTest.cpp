/*
 * Exercises add, find, update and remove against one daemon that all tests of the process share.
 * Nothing empties the keyring between tests, so each test works with account names of its own, and
 * a new test must do the same or meet duplicates. Queries are built by nameOf, and most results
 * are read back through the fixture's find. Several tests also repeat a call after a refusal, to
 * show that the refused call left nothing behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/keychain/CreationLock.h"
#include "platform/keychain/KeychainStatus.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/testing/TestKeyring.h"

// The keychain against a real keyring daemon on a private session bus.
namespace {

namespace Keychain = OmbryKeychain::SecretServiceKeychain;
namespace Status = OmbryKeychain::Status;
using OmbryKeychain::AccessControl;
using OmbryKeychain::ItemChanges;
using OmbryKeychain::ItemQuery;
using OmbryKeychain::ItemRecord;
using OmbryKeychain::Location;
using OmbryKeychain::MatchOptions;
using OmbryKeychain::SecretBytes;
using OmbryKeychain::SyncMatch;
using OmbryKeychain::Testing::TestKeyring;

const AccessControl unlocked{OmbryKeychain::accessibleWhenUnlockedThisDeviceOnly};

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The defaults give a complete name that an add accepts. Passing std::nullopt as the group makes a
// search span all groups.
ItemQuery nameOf(const std::string& account, SyncMatch sync = SyncMatch::localOnly,
                 std::optional<std::string> group = "TEAM.group") {
    return {"test.service", account, std::move(group), sync, std::nullopt, Location::current};
}

class SecretServiceKeychainTest : public ::testing::Test {
  protected:
    // Runs before the test's first keychain call, because a process keeps its first bus connection
    // and it has to be the private one. Later calls get the same keyring.
    void SetUp() override { TestKeyring::shared(); }

    // Treats "not found" as an ordinary answer and returns an empty list for it. Another status
    // fails the test but still returns, so the caller goes on with whatever was filled in.
    static std::vector<ItemRecord> find(const ItemQuery& query, bool data = true,
                                        std::size_t limit = MatchOptions::unlimited) {
        std::vector<ItemRecord> records;
        MatchOptions options;
        options.limit = limit;
        options.returnData = data;
        const auto status = Keychain::copyMatching(query, options, records);
        EXPECT_TRUE(status == Status::success || status == Status::itemNotFound) << status;
        return records;
    }
};

TEST_F(SecretServiceKeychainTest, AddedItemReadsBackWithItsAttributesAndData) {
    ASSERT_EQ(Keychain::add(nameOf("alice"), bytesOf("one"), unlocked), Status::success);
    const auto records = find(nameOf("alice"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].service, "test.service");
    EXPECT_EQ(records[0].account, "alice");
    EXPECT_EQ(records[0].accessGroup, "TEAM.group");
    EXPECT_EQ(records[0].accessible, unlocked.accessible);
    EXPECT_FALSE(records[0].synchronizable);
    EXPECT_EQ(records[0].data, SecretBytes({'o', 'n', 'e'}));
    // Without data asked for, none is carried.
    EXPECT_FALSE(find(nameOf("alice"), false)[0].data.has_value());
    // An empty value is a value.
    ASSERT_EQ(Keychain::add(nameOf("empty"), {}, unlocked), Status::success);
    // Compares against a present value of zero bytes; an absent one would be unequal.
    EXPECT_EQ(find(nameOf("empty"))[0].data, SecretBytes{});
}

TEST_F(SecretServiceKeychainTest, NamesAreUniqueOverServiceAccountGroupAndSynchronisation) {
    ASSERT_EQ(Keychain::add(nameOf("bob"), bytesOf("a"), unlocked), Status::success);
    EXPECT_EQ(Keychain::add(nameOf("bob"), bytesOf("b"), unlocked), Status::duplicateItem);
    // Differs from the first item only in synchronisation, and the next add only in group. Each
    // difference alone makes a new name.
    EXPECT_EQ(Keychain::add(nameOf("bob", SyncMatch::syncedOnly), bytesOf("c"), unlocked),
              Status::success);
    EXPECT_EQ(Keychain::add(nameOf("bob", SyncMatch::localOnly, "TEAM.other"), bytesOf("d"),
                            unlocked),
              Status::success);
    // The refused add changed nothing.
    EXPECT_EQ(find(nameOf("bob"))[0].data, SecretBytes({'a'}));
    // A match over both synchronisations finds both, the older first.
    const auto both = find(nameOf("bob", SyncMatch::any));
    // Three items named bob exist by now, but the one in TEAM.other falls outside the default
    // group.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].data, SecretBytes({'a'}));
    EXPECT_EQ(find(nameOf("bob", SyncMatch::any), true, 1).size(), 1u);
    // A query without a group matches every group.
    EXPECT_EQ(find(nameOf("bob", SyncMatch::any, std::nullopt)).size(), 3u);
}

TEST_F(SecretServiceKeychainTest, UpdatesChangeDataAndNamesButNeverOntoAnotherItem) {
    ASSERT_EQ(Keychain::add(nameOf("carol"), bytesOf("old"), unlocked), Status::success);
    ASSERT_EQ(Keychain::add(nameOf("dave"), bytesOf("dave"), unlocked), Status::success);
    // Only the fields that are set get changed. Here that is the data, so the item is still found
    // as carol afterwards.
    ItemChanges data;
    data.data = SecretBytes({'n', 'e', 'w'});
    EXPECT_EQ(Keychain::update(nameOf("carol"), {}, data), Status::success);
    EXPECT_EQ(find(nameOf("carol"))[0].data, SecretBytes({'n', 'e', 'w'}));

    ItemChanges ontoDave;
    ontoDave.account = "dave";
    // The target name belongs to dave, so the rename is refused, and the next line shows carol
    // still in place under the old name.
    EXPECT_EQ(Keychain::update(nameOf("carol"), {}, ontoDave), Status::duplicateItem);
    EXPECT_EQ(find(nameOf("carol")).size(), 1u);

    ItemChanges rename;
    rename.account = "erin";
    // Name and accessibility change in one update. The data is not mentioned in it and has to
    // survive, which the check on the moved item confirms.
    rename.accessible = OmbryKeychain::accessibleAfterFirstUnlockThisDeviceOnly;
    EXPECT_EQ(Keychain::update(nameOf("carol"), {}, rename), Status::success);
    EXPECT_TRUE(find(nameOf("carol")).empty());
    const auto moved = find(nameOf("erin"));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].data, SecretBytes({'n', 'e', 'w'}));
    EXPECT_EQ(moved[0].accessible, OmbryKeychain::accessibleAfterFirstUnlockThisDeviceOnly);

    // An update without a match reports that and does not create the item.
    EXPECT_EQ(Keychain::update(nameOf("nobody"), {}, data), Status::itemNotFound);
}

TEST_F(SecretServiceKeychainTest, ReferencesNarrowAMatchAndGoStaleWithTheirItem) {
    ASSERT_EQ(Keychain::add(nameOf("frank"), bytesOf("f"), unlocked), Status::success);
    const auto reference = find(nameOf("frank"), false)[0].reference;
    std::vector<ItemRecord> records;
    MatchOptions options;
    // The same options serve before and after the removal, so the second lookup carries a
    // reference to an item that is gone. That counts as not found, not as a bad parameter.
    options.itemList = {reference};
    EXPECT_EQ(Keychain::copyMatching(nameOf("frank"), options, records), Status::success);
    EXPECT_EQ(Keychain::remove(nameOf("frank"), {reference}), Status::success);
    EXPECT_EQ(Keychain::copyMatching(nameOf("frank"), options, records), Status::itemNotFound);
    // Without a reference list the whole name is searched, which shows that the item itself went
    // and not just its reference.
    EXPECT_EQ(Keychain::remove(nameOf("frank"), {}), Status::itemNotFound);
}

TEST_F(SecretServiceKeychainTest, LegacyItemsLiveApartAndMayShareAName) {
    auto legacy = nameOf("gina", SyncMatch::localOnly, std::nullopt);
    legacy.location = Location::legacy;
    // A copy of the legacy query that differs only in having a group. Both adds succeed, and the
    // groupless query then matches the two together.
    auto legacyGrouped = legacy;
    legacyGrouped.accessGroup = "TEAM.group";
    ASSERT_EQ(Keychain::add(legacy, bytesOf("1"), unlocked), Status::success);
    ASSERT_EQ(Keychain::add(legacyGrouped, bytesOf("2"), unlocked), Status::success);
    EXPECT_EQ(find(legacy).size(), 2u);
    // The same account in the current location, over all groups and synchronisations, must not see
    // the legacy items.
    EXPECT_TRUE(find(nameOf("gina", SyncMatch::any, std::nullopt)).empty());
}

TEST_F(SecretServiceKeychainTest, RefusesWhatTheKeyringCannotCarry) {
    const std::vector<std::uint8_t> oversized(Keychain::itemDataLimit + 1, 7);
    // Exactly the limit is accepted and one byte more is refused. Both use the same name, so the
    // success also proves that the refused add stored nothing.
    const std::vector<std::uint8_t> largest(Keychain::itemDataLimit, 7);
    EXPECT_EQ(Keychain::add(nameOf("big"), oversized, unlocked), Status::parameter);
    EXPECT_EQ(Keychain::add(nameOf("big"), largest, unlocked), Status::success);
    EXPECT_EQ(find(nameOf("big"))[0].data->size(), Keychain::itemDataLimit);

    // The first three hold text that is not valid UTF-8 or has a zero byte inside; "\xc3" opens a
    // two-byte sequence that never ends. The explicit lengths matter because a plain literal would
    // stop at the zero byte. The last entry has no account.
    const std::vector<ItemQuery> hostile = {
        nameOf(std::string("a\xff\xfe", 3)),
        nameOf(std::string("a\0b", 3)),
        nameOf("ok", SyncMatch::localOnly, std::string("\xc3", 1)),
        nameOf("ok", SyncMatch::any),  // an add needs one synchronisation
        {"test.service", std::nullopt, "TEAM.group", SyncMatch::localOnly, {}, {}},
    };
    for (const auto& query : hostile) {
        EXPECT_EQ(Keychain::add(query, bytesOf("x"), unlocked), Status::parameter);
    }
    std::vector<ItemRecord> records;
    // Lookups and removals check names too: a malformed one is a parameter error, not an item that
    // was not found.
    EXPECT_EQ(Keychain::copyMatching(hostile[0], {}, records), Status::parameter);
    EXPECT_EQ(Keychain::remove(hostile[1], {}), Status::parameter);
    // Flags 1 and 8 yield no access control; only 0 is shown to be accepted, and it keeps the
    // accessibility unchanged.
    EXPECT_FALSE(Keychain::createAccessControl(unlocked.accessible, 1).has_value());
    EXPECT_FALSE(Keychain::createAccessControl(unlocked.accessible, 8).has_value());
    EXPECT_EQ(Keychain::createAccessControl(unlocked.accessible, 0)->accessible,
              unlocked.accessible);
}

TEST_F(SecretServiceKeychainTest, CreationLockLivesInThePrivateRuntimeFolder) {
    // The returned lock is a temporary that is gone after this statement, yet the file and folder
    // must still be there for the checks below.
    ASSERT_TRUE(OmbryKeychain::CreationLock::acquire().has_value());
    const auto folder = TestKeyring::shared().runtimeDirectory() + "/ombry";
    struct stat status {};
    ASSERT_EQ(::stat((folder + "/keychain.lock").c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // A folder others may enter is not trusted: creation stops instead.
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(OmbryKeychain::CreationLock::acquire().has_value());
    // An add depends on the creation lock, so a refused lock surfaces as an unavailable keychain.
    EXPECT_EQ(Keychain::add(nameOf("henry"), bytesOf("h"), unlocked), Status::notAvailable);
    ::chmod(folder.c_str(), 0700);
    // Works only once the folder is back at 0700. Later tests in this process use the same folder,
    // so the mode has to be restored.
    EXPECT_EQ(Keychain::add(nameOf("henry"), bytesOf("h"), unlocked), Status::success);
}

}  // namespace
