/*
 * Drives the keychain through failing and racing conditions by pairing tests. The InChild tests do
 * the keychain calls and skip themselves unless a variable in their environment is set, while the
 * other tests start them by name in a fresh process with that variable. For the locked,
 * unreachable and providerless cases the parent reads only the exit status. For the race it starts
 * several children on one shared keyring, counts the statuses they print and then looks at the
 * keyring itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keychain/KeychainStatus.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/testing/PrivateBusConfiguration.h"
#include "platform/keychain/testing/TestKeyring.h"

// A locked keyring, an unreachable one, and several processes creating one item at once. Each
// case runs in a child process of its own: a process keeps its first connection to the bus.
namespace {

namespace Keychain = OmbryKeychain::SecretServiceKeychain;
namespace Status = OmbryKeychain::Status;
namespace Testing = OmbryKeychain::Testing;
using OmbryKeychain::ItemQuery;
using OmbryKeychain::ItemRecord;
using OmbryKeychain::SyncMatch;

// Name of the variable that marks a child run. In the race its value is also the secret the child
// stores, such as "value3".
constexpr const char* childSetting = "OMBRY_KEYCHAIN_TEST_CHILD";
constexpr int racers = 6;

// The adds and the lookups use this one query. Its synchronisation must be definite, since an add
// refuses SyncMatch::any.
const ItemQuery contested{"race.service", "key", "TEAM.group", SyncMatch::localOnly, {}, {}};

// A skipped test still exits with 0, so a parent that forgot to set the variable would pass
// without checking anything.
bool isChild() { return !Testing::childSetting(childSetting).empty(); }

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(KeyringState, InChildLocked) {
    if (!isChild()) GTEST_SKIP() << "runs as a child of KeyringState.LockedKeyringRefusesEveryCall";
    auto& keyring = Testing::TestKeyring::shared();
    // Stored while the keyring is still unlocked, so the refusals below come from the lock and not
    // from a missing item.
    ASSERT_EQ(Keychain::add(contested, bytesOf("x"), {"a"}), Status::success);
    EXPECT_EQ(Keychain::diagnose(), Keychain::Cause::none);
    keyring.lock();
    EXPECT_EQ(Keychain::probe(), Keychain::Availability::locked);
    EXPECT_EQ(Keychain::diagnose(), Keychain::Cause::locked);
    std::vector<ItemRecord> records;
    EXPECT_EQ(Keychain::copyMatching(contested, {}, records), Status::interactionNotAllowed);
    // The name already exists, yet the lock is what gets reported, not a duplicate.
    EXPECT_EQ(Keychain::add(contested, bytesOf("y"), {"a"}), Status::interactionNotAllowed);
    EXPECT_EQ(Keychain::remove(contested, {}), Status::interactionNotAllowed);
}

TEST(KeyringState, InChildUnreachable) {
    if (!isChild()) GTEST_SKIP() << "runs as a child of KeyringState.UnreachableServiceIsNotAvailable";
    // The probe gives this same answer when the bus runs without a provider; only diagnose tells
    // the two apart.
    EXPECT_EQ(Keychain::probe(), Keychain::Availability::unreachable);
    // The bus named by the address is not there: no session bus.
    EXPECT_EQ(Keychain::diagnose(), Keychain::Cause::noSessionBus);
    std::vector<ItemRecord> records;
    EXPECT_EQ(Keychain::copyMatching(contested, {}, records), Status::notAvailable);
    EXPECT_EQ(Keychain::add(contested, bytesOf("y"), {"a"}), Status::notAvailable);
}

TEST(KeyringState, InChildWithoutProvider) {
    if (!isChild()) GTEST_SKIP() << "runs as a child of KeyringState.ABusWithoutSecretServiceHasNoProvider";
    EXPECT_EQ(Keychain::probe(), Keychain::Availability::unreachable);
    EXPECT_EQ(Keychain::diagnose(), Keychain::Cause::noProvider);
}

// A session bus of the test's own on which nothing provides or can start the Secret Service.
TEST(KeyringState, ABusWithoutSecretServiceHasNoProvider) {
    // Must live until the child has ended. runSelf waits for it, so the scope of this test is long
    // enough.
    Testing::PrivateBusDaemon bus;
    ASSERT_FALSE(bus.address().empty());
    const auto run = Testing::runSelf("KeyringState.InChildWithoutProvider",
                                      {{childSetting, "1"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}},
                                      false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
}

TEST(KeyringState, InChildRacer) {
    if (!isChild()) GTEST_SKIP() << "runs as a child of KeyringState.ConcurrentCreatorsLeaveOneItem";
    const auto value = Testing::childSetting(childSetting);
    const auto status = Keychain::add(contested, bytesOf(value), {"a"});
    // Either outcome is right for a single racer, so the child expects nothing itself and leaves
    // the counting to its parent.
    std::printf("status=%d\n", status);
}

TEST(KeyringState, LockedKeyringRefusesEveryCall) {
    // The child gets a keyring of its own because locking cannot be undone, and a shared one would
    // stay locked for the race test.
    const auto run = Testing::runSelf("KeyringState.InChildLocked", {{childSetting, "1"}}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
}

TEST(KeyringState, UnreachableServiceIsNotAvailable) {
    const auto run = Testing::runSelf(
        "KeyringState.InChildUnreachable",
        {{childSetting, "1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
}

TEST(KeyringState, ConcurrentCreatorsLeaveOneItem) {
    // Started before the children, which are told to use this process's keyring.
    Testing::TestKeyring::shared();
    std::vector<Testing::StartedChild> children;
    // Every child is started before the first is collected, so that their adds can overlap.
    for (int index = 0; index < racers; ++index) {
        children.push_back(Testing::startSelf(
            "KeyringState.InChildRacer", {{childSetting, "value" + std::to_string(index)}}, true));
    }
    int created = 0;
    int refused = 0;
    for (auto& child : children) {
        const auto run = Testing::finish(child);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        // The comparison adds 0 or 1. The newline in the pattern keeps a longer number that begins
        // with the same digits from counting.
        created += run.output.find("status=0\n") != std::string::npos;
        refused += run.output.find("status=-25299\n") != std::string::npos;
    }
    EXPECT_EQ(created, 1);
    // With 6 racers this wants 5 refusals, so a child that printed some other status fails the
    // test.
    EXPECT_EQ(refused, racers - 1);
    std::vector<ItemRecord> records;
    OmbryKeychain::MatchOptions all;
    // Without a limit a second item under the same name would show up in the count.
    all.limit = OmbryKeychain::MatchOptions::unlimited;
    EXPECT_EQ(Keychain::copyMatching(contested, all, records), Status::success);
    EXPECT_EQ(records.size(), 1u);
}

}  // namespace
