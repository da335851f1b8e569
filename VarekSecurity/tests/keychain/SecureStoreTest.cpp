/*
 * Drives the secure store through a blocking form, whose failures are thrown as KeychainError, and
 * an asynchronous form, whose results are awaited. The tests write items, then check what a later
 * read, listing, replacement or removal sees, and which failures leave a log line. Refused
 * operations are followed by a read showing that the earlier value, or the absence of one, is
 * unchanged. Locked and unreachable keyrings would disturb other tests in the same process, so
 * those two run in a child started by the SecureStoreStates tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/testing/TestKeyring.h"

// The secure store against a real keyring daemon on a private session bus.
namespace VarekSecurity::Testing::Keychain {
namespace {

namespace Testing = OmbryKeychain::Testing;
using Case = KeychainError::Case;

// Environment variable that names the state a child run is meant to test. The child tests skip
// themselves unless it holds their own value, so an ordinary run of the whole suite passes over
// them.
constexpr const char* childSetting = "VAREK_KEYCHAIN_TEST_CHILD";

class SecureStoreTest : public KeychainFixture {};

TEST_F(SecureStoreTest, StoresReadsReplacesAndDeletes) {
    const auto item = key("alice@example");
    const auto policy = KeychainPolicy::defaultPolicy();
    // A missing item is an empty result, not an error.
    EXPECT_FALSE(blocking.read(item, policy).has_value());
    blocking.write(secret("first value"), item, policy);
    EXPECT_EQ(blocking.read(item, policy), secret("first value"));
    blocking.write(secret("second value"), item, policy);
    EXPECT_EQ(blocking.read(item, policy), secret("second value"));
    // The default policy stores a local item: a local-only search finds it and a synced-only
    // search does not.
    EXPECT_EQ(blocking.read(item, KeychainSyncMatch::localOnly), secret("second value"));
    EXPECT_FALSE(blocking.read(item, KeychainSyncMatch::syncedOnly).has_value());

    // The stored value wins over an offered one.
    EXPECT_EQ(blocking.insertIfAbsent(secret("offered"), item, policy), secret("second value"));
    EXPECT_EQ(blocking.read(item, policy), secret("second value"));
    const auto fresh = key("bob@example");
    // With nothing stored under the key, the offered value is kept and returned, so the caller
    // gets the value in force either way.
    EXPECT_EQ(blocking.insertIfAbsent(secret("bob's"), fresh, policy), secret("bob's"));

    blocking.remove(item, KeychainSyncMatch::localOnly);
    EXPECT_FALSE(blocking.read(item, policy).has_value());
    blocking.remove(item, KeychainSyncMatch::localOnly);  // absent: still fine
    // Missing items, on read or on removal, are ordinary outcomes and leave nothing in the log.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SecureStoreTest, ListsAccountsInOrder) {
    EXPECT_TRUE(blocking.accounts(service(), testGroup, KeychainSyncMatch::localOnly).empty());
    for (const auto* account : {"b-account", "C-account", "a-account", "caf\xc3\xa9"}) {
        blocking.write(secret("v"), key(account), KeychainPolicy::defaultPolicy());
    }
    // Same service but another access group, so this account must stay out of the listing below.
    blocking.write(secret("v"), KeychainItemKey{service(), "other-group", "OTHER.group"},
                   KeychainPolicy::defaultPolicy());
    // The order is by byte value, not by alphabet or by insertion: C is 0x43, a is 0x61, b is 0x62
    // and c is 0x63, so the capital comes first.
    EXPECT_EQ(blocking.accounts(service(), testGroup, KeychainSyncMatch::localOnly),
              (std::vector<std::string>{"C-account", "a-account", "b-account", "caf\xc3\xa9"}));
    EXPECT_TRUE(blocking.accounts(service(), testGroup, KeychainSyncMatch::syncedOnly).empty());
    expectKeychainError([&] { blocking.accounts(service(), "", KeychainSyncMatch::localOnly); },
                        KeychainError::invalidKey("accessGroup is empty"));
    expectKeychainError([&] { blocking.accounts("", testGroup, KeychainSyncMatch::localOnly); },
                        KeychainError::invalidKey("service is empty"));
}

TEST_F(SecureStoreTest, PoliciesAreCheckedOnReadAndWrite) {
    const auto item = key("carol@example");
    // The item is stored under a policy other than the default one, so the default policy used
    // below must clash with it.
    blocking.write(secret("kept"), item, KeychainPolicy::afterFirstUnlockDeviceOnly());
    expectKeychainError([&] { blocking.read(item, KeychainPolicy::defaultPolicy()); },
                        KeychainError(Case::policyMismatch));
    // A read by sync match alone names no policy, so there is nothing to clash with and the value
    // comes back.
    EXPECT_EQ(blocking.read(item, KeychainSyncMatch::localOnly), secret("kept"));
    expectKeychainError(
        [&] { blocking.write(secret("replaced"), item, KeychainPolicy::defaultPolicy()); },
        KeychainError(Case::policyMismatch));
    expectKeychainError(
        [&] { blocking.insertIfAbsent(secret("offered"), item, KeychainPolicy::defaultPolicy()); },
        KeychainError(Case::policyMismatch));
    // Read with the item's own policy, the value shows that neither the refused write nor the
    // refused insert changed it.
    EXPECT_EQ(blocking.read(item, KeychainPolicy::afterFirstUnlockDeviceOnly()), secret("kept"));
}

TEST_F(SecureStoreTest, AnUnknownStoredAccessibilityMatchesNoPolicy) {
    const auto item = key("unknown-class@example");
    // Goes straight to the keychain layer below the store, because the store's own writes take a
    // KeychainPolicy and could not record this accessibility name. The rest of the test needs the
    // item, hence ASSERT.
    ASSERT_EQ(OmbryKeychain::SecretServiceKeychain::add(
                  {item.service, item.account, item.accessGroup,
                   OmbryKeychain::SyncMatch::localOnly, std::nullopt, {}},
                  std::vector<std::uint8_t>{1, 2, 3}, {"kSecAttrAccessibleAlways"}),
              0);
    // Trying the whole list shows that an unknown name is not quietly taken for one of the known
    // accessibilities.
    for (const auto accessibility : allKeychainAccessibilities) {
        expectKeychainError(
            [&] {
                blocking.read(item, KeychainPolicy::make(accessibility, KeychainProtection::none,
                                                         false));
            },
            KeychainError(Case::policyMismatch));
    }
    // The item is still there and readable when no policy is asked for, so the mismatches above
    // came from the policy check and not from a missing item.
    EXPECT_EQ(blocking.read(item, KeychainSyncMatch::localOnly)->byteCount(), 3u);
}

TEST_F(SecureStoreTest, UserChecksAreRefusedBecauseTheKeyringCannotEnforceThem) {
    const auto item = key("dave@example");
    const auto refusal = KeychainError::invalidPolicy("this keychain cannot enforce user presence");
    for (const auto& policy :
         {KeychainPolicy::userPresenceDeviceOnly(), KeychainPolicy::biometryCurrentSetDeviceOnly()}) {
        expectKeychainError([&] { blocking.write(secret("guarded"), item, policy); }, refusal);
        expectKeychainError([&] { blocking.insertIfAbsent(secret("guarded"), item, policy); },
                            refusal);
    }
    // The refusal must come before anything is stored; an item left behind would be a secret
    // without the protection its caller asked for. The search covers local and synced items alike.
    EXPECT_FALSE(blocking.read(item, KeychainSyncMatch::any).has_value());
    // The backend itself adds nothing it cannot protect.
    EXPECT_EQ(backend->add(item.query(KeychainSyncMatch::localOnly), {},
                           KeychainPolicy::userPresenceDeviceOnly(), nullptr),
              -50);
    EXPECT_FALSE(blocking.read(item, KeychainSyncMatch::any).has_value());
}

TEST_F(SecureStoreTest, BadNamesAndSpentContextsStopBeforeTheKeychain) {
    const auto policy = KeychainPolicy::defaultPolicy();
    // One byte over the limit of 4096 that the error message names.
    const KeychainItemKey oversized{service(), std::string(4097, 'a'), testGroup};
    expectKeychainError([&] { blocking.write(secret("x"), oversized, policy); },
                        KeychainError::invalidKey("account exceeds 4096 bytes"));
    expectKeychainError([&] { blocking.read(KeychainItemKey{service(), "", testGroup}, policy); },
                        KeychainError::invalidKey("account is empty"));

    const auto item = key("erin@example");
    blocking.write(secret("before"), item, policy);
    auto context = std::make_shared<AuthContext>();
    // The same context works before it is invalidated, so the failures that follow are due to the
    // invalidation alone.
    EXPECT_EQ(blocking.read(item, policy, context), secret("before"));
    context->invalidate();
    const KeychainError failed(Case::authenticationFailed);
    expectKeychainError([&] { blocking.read(item, policy, context); }, failed);
    expectKeychainError([&] { blocking.write(secret("after"), item, policy, context); }, failed);
    // The context check comes before the name check.
    expectKeychainError([&] { blocking.insertIfAbsent(secret("x"), oversized, policy, context); },
                        failed);
    // Without a context the item reads normally and still holds the first value, so the write with
    // the spent context changed nothing.
    EXPECT_EQ(blocking.read(item, policy), secret("before"));
    // These refusals are decided before the keychain is called, so there is no keychain status to
    // log.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SecureStoreTest, AFailedWriteKeepsTheOldValueAndLogsOnlyTheService) {
    const auto item = key("frank@example");
    blocking.write(secret("old"), item, KeychainPolicy::defaultPolicy());
    // The smallest value that is too large for the backend. The store passes it on, and the
    // backend's status comes back as an unexpected error.
    const std::string oversized(OmbryKeychain::SecretServiceKeychain::itemDataLimit + 1, 'x');
    expectKeychainError(
        [&] { blocking.write(Secret(std::string_view(oversized)), item, KeychainPolicy::defaultPolicy()); },
        KeychainError::unexpected(-50));
    EXPECT_EQ(blocking.read(item, KeychainPolicy::defaultPolicy()), secret("old"));
    // The line says update because an item already existed under this key. Comparing the whole log
    // also proves that neither the account nor the value was written to it.
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"update failed: OSStatus -50 service=" + service()});
}

TEST_F(SecureStoreTest, AsynchronousFormsLeaveTheCallersExecutor) {
    const auto item = key("gina@example");
    const auto policy = KeychainPolicy::defaultPolicy();
    // Each operation is awaited before the next starts, since the later expectations depend on the
    // earlier result.
    await(store.write(secret("async"), item, policy));
    EXPECT_EQ(await(store.read(item, policy)), secret("async"));
    EXPECT_EQ(await(store.read(item, KeychainSyncMatch::any)), secret("async"));
    EXPECT_EQ(await(store.insertIfAbsent(secret("other"), item, policy)), secret("async"));
    EXPECT_EQ(await(store.accounts(service(), testGroup, KeychainSyncMatch::localOnly)),
              std::vector<std::string>{"gina@example"});
    await(store.remove(item, KeychainSyncMatch::localOnly));
    EXPECT_FALSE(await(store.read(item, policy)).has_value());
    // Errors arrive as the operation's own.
    EXPECT_THROW(await(store.read(KeychainItemKey{"", "a", "g"}, policy)), KeychainError);
}

// A locked and an unreachable keyring, each in a child process of its own.
TEST_F(SecureStoreTest, InChildOnLockedKeyring) {
    if (Testing::childSetting(childSetting) != "locked") GTEST_SKIP() << "child run only";
    const auto item = key("henry@example");
    blocking.write(secret("locked away"), item, KeychainPolicy::defaultPolicy());
    // The lock comes after the write, because a write to a locked keyring fails, as checked below.
    Testing::TestKeyring::shared().lock();
    const KeychainError locked(Case::locked);
    expectKeychainError([&] { blocking.read(item, KeychainPolicy::defaultPolicy()); }, locked);
    expectKeychainError(
        [&] { blocking.write(secret("new"), item, KeychainPolicy::defaultPolicy()); }, locked);
    expectKeychainError([&] { blocking.remove(item, KeychainSyncMatch::localOnly); }, locked);
    // The refused write is logged as a failed check: it looks at the existing item first and stops
    // there, so no update is attempted. The three lines follow the order of the calls above.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "read failed: OSStatus -25308 service=" + service(),
                              "check failed: OSStatus -25308 service=" + service(),
                              "delete failed: OSStatus -25308 service=" + service()}));
}

TEST_F(SecureStoreTest, InChildOnUnreachableKeyring) {
    if (Testing::childSetting(childSetting) != "unreachable") GTEST_SKIP() << "child run only";
    const auto item = key("ivy@example");
    // An unreachable keyring must not look like a missing item, which would give an empty result,
    // nor like a locked one, which has its own case.
    expectKeychainError([&] { blocking.read(item, KeychainPolicy::defaultPolicy()); },
                        KeychainError::unexpected(-25291));
    expectKeychainError(
        [&] { blocking.accounts(service(), testGroup, KeychainSyncMatch::localOnly); },
        KeychainError::unexpected(-25291));
}

TEST(SecureStoreStates, LockedKeyringFailsWithLocked) {
    // The test name and the setting must both fit the child test. A child that skips its test also
    // exits with 0, so a wrong value here would pass without checking anything.
    const auto run = Testing::runSelf("SecureStoreTest.InChildOnLockedKeyring",
                                      {{childSetting, "locked"}}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // The account name must not reach the child's error stream, even though its operations failed.
    EXPECT_EQ(run.errors.find("henry@example"), std::string::npos);
}

TEST(SecureStoreStates, UnreachableKeyringFailsAsNotAvailable) {
    // The bus address names a socket that does not exist, and it is set for the child only, so
    // this process keeps its working keyring.
    const auto run = Testing::runSelf(
        "SecureStoreTest.InChildOnUnreachableKeyring",
        {{childSetting, "unreachable"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
        true);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
