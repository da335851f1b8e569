/*
 * Checks the legacy store and the moving of items into the secure store, with attention to what
 * must stay untouched when a migration is refused. Legacy items are copied and their source kept,
 * while items already in the secure store are moved and their source disappears. Tests plant items
 * through the fixture's blocking store, call migrate() and then read both ends, since the returned
 * result alone does not show where the bytes are. Several tests build on the state left by their
 * earlier steps, so the statements within them cannot be reordered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "VarekSecurity/keychain/LegacyKeychainStore.h"

// The legacy store and the secure store's migration, against a real keyring daemon.
namespace VarekSecurity::Testing::Keychain {
namespace {

namespace Keychain = OmbryKeychain::SecretServiceKeychain;
using Case = KeychainError::Case;
using Result = KeychainMigrationResult;

// Copies the characters without a terminating null, so the stored length equals the text's length.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

class MigrationTest : public KeychainFixture {
  protected:
    // Each call makes a new store object over the same legacy service. Items outlive the object,
    // so a temporary store can write an item that another one reads later.
    LegacyKeychainStore legacyStore(std::optional<std::string> group = std::nullopt) {
        return LegacyKeychainStore(service() + ".legacy", std::move(group), false,
                                   KeychainAccessibility::afterFirstUnlock);
    }
    // Names an item as legacyStore() without a group would, so the service suffix has to stay the
    // same in both helpers.
    KeychainQuery legacySource(const std::string& account) {
        return KeychainQuery::legacyFileKeychain(service() + ".legacy", account);
    }
};

TEST_F(MigrationTest, LegacyStoreActsOnlyOnAUniqueName) {
    const auto store = legacyStore();
    key("legacy-account");
    EXPECT_FALSE(store.read("legacy-account").has_value());
    EXPECT_FALSE(store.contains("legacy-account"));
    store.write(bytesOf("one"), "legacy-account");
    EXPECT_TRUE(store.contains("legacy-account"));
    // A second write under the same name replaces the value and adds no second item; otherwise the
    // read below would be ambiguous.
    store.write(bytesOf("two"), "legacy-account");
    EXPECT_EQ(*store.read("legacy-account"), OmbryKeychain::SecretBytes({'t', 'w', 'o'}));

    // A second item answering to the same name (it carries a group the store does not ask for).
    legacyStore("OTHER.group").write(bytesOf("other"), "legacy-account");
    const auto ambiguous = KeychainError::unexpected(-25299);
    // With two items answering to the name, the store refuses to choose. Even contains() throws
    // instead of returning true, and write and remove fail before they could touch the wrong item.
    expectKeychainError([&] { store.read("legacy-account"); }, ambiguous);
    expectKeychainError([&] { store.contains("legacy-account"); }, ambiguous);
    expectKeychainError([&] { store.write(bytesOf("three"), "legacy-account"); }, ambiguous);
    expectKeychainError([&] { store.remove("legacy-account"); }, ambiguous);
    // Asking with the group narrows the search to a single item, which still has its old value
    // after the refused write and remove.
    EXPECT_EQ(*legacyStore("OTHER.group").read("legacy-account"),
              OmbryKeychain::SecretBytes({'o', 't', 'h', 'e', 'r'}));

    // Taking away the grouped item makes the name unique again, so the plain store can now remove
    // its own.
    legacyStore("OTHER.group").remove("legacy-account");
    store.remove("legacy-account");
    // Removing an item that is already gone is not an error.
    store.remove("legacy-account");
    EXPECT_FALSE(store.contains("legacy-account"));
    EXPECT_TRUE(logLines().empty());  // the legacy store never logs
}

// All four limits share one error text, which does not tell which field was wrong. The first sizes
// beyond the limits are used: 256 bytes for the group and 4097 for the account.
TEST_F(MigrationTest, LegacyIdentitiesKeepTheirLimits) {
    const auto invalid = KeychainError::invalidKey("invalid legacy identity");
    expectKeychainError([&] { legacyStore(std::string(256, 'g')).identity("a"); }, invalid);
    // An empty group is refused although an absent one is allowed, as the identity built without a
    // group shows further down.
    expectKeychainError([&] { legacyStore(std::string()).identity("a"); }, invalid);
    expectKeychainError([&] { legacyStore().identity(""); }, invalid);
    expectKeychainError([&] { legacyStore().identity(std::string(4097, 'a')); }, invalid);
    const auto identity = legacyStore().identity("a");
    EXPECT_FALSE(identity.accessGroup.has_value());
    EXPECT_STREQ(identity.description(), "LegacyKeychainIdentity(<redacted>)");
}

TEST_F(MigrationTest, LegacyItemsAreCopiedAndKept) {
    const auto destination = key("migrated-account");
    const auto policy = KeychainPolicy::defaultPolicy();
    legacyStore().write(bytesOf("legacy secret"), "old-account");
    key("old-account");
    secret("legacy secret");

    // The result says that the source was kept: a legacy item is copied, and removing it is left
    // to the caller.
    EXPECT_EQ(blocking.migrate(legacySource("old-account"), destination, policy, false),
              Result::copiedSourceRetained);
    EXPECT_EQ(blocking.read(destination, policy), secret("legacy secret"));
    EXPECT_TRUE(legacyStore().contains("old-account"));
    // Again: the same bytes are already there, nothing is added.
    EXPECT_EQ(await(store.migrateLegacyItem(service() + ".legacy", "old-account", destination,
                                            policy)),
              Result::copiedSourceRetained);
    // Counts the items under the destination's service, so a repeated migration that added a
    // second copy would be noticed.
    EXPECT_EQ(blocking.accounts(service(), testGroup, KeychainSyncMatch::any).size(), 1u);

    // Other bytes at the destination are never overwritten.
    blocking.write(secret("newer"), destination, policy);
    // The legacy source still holds its old bytes while the destination now has newer ones.
    // Copying again would lose the newer value, so the migration stops with a conflict.
    expectKeychainError(
        [&] { blocking.migrate(legacySource("old-account"), destination, policy, false); },
        KeychainError(Case::migrationConflict));
    EXPECT_EQ(blocking.read(destination, policy), secret("newer"));
    // Equal bytes under another policy are a mismatch.
    blocking.remove(destination, KeychainSyncMatch::any);
    // The bytes equal the source's this time, which rules out a conflict and leaves the policy as
    // the one difference.
    blocking.write(secret("legacy secret"), destination, KeychainPolicy::afterFirstUnlockDeviceOnly());
    expectKeychainError(
        [&] { blocking.migrate(legacySource("old-account"), destination, policy, false); },
        KeychainError(Case::policyMismatch));
}

TEST_F(MigrationTest, ItemsMoveToTheirFinalPlace) {
    const auto source = key("source-account");
    const auto destination = key("destination-account");
    const auto policy = KeychainPolicy::defaultPolicy();
    // Stored under another policy than the destination will ask for, so the later move has to
    // change both the name and the policy.
    blocking.write(secret("moving"), source, KeychainPolicy::afterFirstUnlockDeviceOnly());

    // Onto itself, already under the policy: nothing to do, unless forced.
    EXPECT_EQ(blocking.migrate(source.query(KeychainSyncMatch::localOnly), source,
                               KeychainPolicy::afterFirstUnlockDeviceOnly(), false),
              Result::alreadyMigrated);
    // The last argument forces the work even though name and policy already fit, and the result
    // changes from alreadyMigrated to migrated.
    EXPECT_EQ(blocking.migrate(source.query(KeychainSyncMatch::localOnly), source,
                               KeychainPolicy::afterFirstUnlockDeviceOnly(), true),
              Result::migrated);

    // A source that matches any synchronisation may name another item.
    EXPECT_EQ(blocking.migrate(source.query(KeychainSyncMatch::any), destination, policy, false),
              Result::migrated);
    // Unlike a legacy copy, this move leaves nothing at the source.
    EXPECT_FALSE(blocking.read(source, KeychainSyncMatch::any).has_value());
    EXPECT_EQ(blocking.read(destination, policy), secret("moving"));
    // The source is gone and the destination holds the item: done already.
    EXPECT_EQ(blocking.migrate(source.query(KeychainSyncMatch::localOnly), destination, policy,
                               false),
              Result::alreadyMigrated);
    // A missing source counts as done just when the destination also has the requested policy.
    // Here it was stored under defaultPolicy and another one is asked for, so the call reports a
    // mismatch.
    expectKeychainError(
        [&] {
            blocking.migrate(source.query(KeychainSyncMatch::localOnly), destination,
                             KeychainPolicy::afterFirstUnlockDeviceOnly(), false);
        },
        KeychainError(Case::policyMismatch));

    // A rename onto an existing item is a conflict; both stay.
    blocking.write(secret("second"), source, policy);
    expectKeychainError(
        [&] { blocking.migrate(source.query(KeychainSyncMatch::localOnly), destination, policy, false); },
        KeychainError(Case::migrationConflict));
    // Reading both values back shows that the refused rename neither overwrote the destination nor
    // dropped the source.
    EXPECT_EQ(blocking.read(source, policy), secret("second"));
    EXPECT_EQ(blocking.read(destination, policy), secret("moving"));
}

TEST_F(MigrationTest, MissingSourcesAndStages) {
    const auto source = key("gone-account");
    const auto destination = key("target-account");
    const auto policy = KeychainPolicy::defaultPolicy();
    // With neither a source nor a destination item there is nothing to do, which is a result and
    // not an error. Compare alreadyMigrated, where the destination exists.
    EXPECT_EQ(blocking.migrate(source.query(KeychainSyncMatch::localOnly), destination, policy,
                               false),
              Result::nothingToMigrate);
    // A stage item left by an interrupted migration must be recovered first.
    blocking.write(secret("staged"), key("gone-account.varek-migration"), policy);
    // The stage is found by its name, the source account followed by .varek-migration. The call is
    // the same one that returned nothingToMigrate above, so the planted stage item alone turns it
    // into an error.
    expectKeychainError(
        [&] { blocking.migrate(source.query(KeychainSyncMatch::localOnly), destination, policy, false); },
        KeychainError(Case::migrationRecoveryRequired));
    // The staged bytes are not quietly moved on to the destination; recovery has to be asked for
    // separately.
    EXPECT_FALSE(blocking.read(destination, policy).has_value());
}

TEST_F(MigrationTest, ArgumentsAreRefusedBeforeAnyWrite) {
    const auto destination = key("arg-destination");
    const auto policy = KeychainPolicy::defaultPolicy();
    auto noAccount = destination.query(KeychainSyncMatch::localOnly);
    noAccount.account.reset();
    expectKeychainError([&] { blocking.migrate(noAccount, destination, policy, false); },
                        KeychainError::invalidKey("source account is empty"));
    // Matching any synchronization is refused when the source has the destination's own name,
    // since the query could then cover the destination itself. With a different name it is
    // accepted, as in ItemsMoveToTheirFinalPlace.
    expectKeychainError(
        [&] { blocking.migrate(destination.query(KeychainSyncMatch::any), destination, policy, false); },
        KeychainError::invalidKey("source must name a single item (not .any)"));

    blocking.write(secret("grouped"), key("ungrouped-source"), policy);
    auto withoutGroup = key("ungrouped-source").query(KeychainSyncMatch::localOnly);
    // The query now lacks a group although the stored item has one.
    withoutGroup.accessGroup.reset();
    // The item tells its group, so the source is resolved.
    EXPECT_EQ(blocking.migrate(withoutGroup, destination, policy, false), Result::migrated);

    auto context = std::make_shared<AuthContext>();
    context->invalidate();
    // The destination was filled by the migration just above and already has this policy, so
    // without a context the call would end as alreadyMigrated. The invalidated context must be
    // noticed before that shortcut.
    expectKeychainError(
        [&] { blocking.migrate(destination.query(KeychainSyncMatch::localOnly), destination, policy, false, context); },
        KeychainError(Case::authenticationFailed));
    expectKeychainError(
        [&] {
            // No legacy item named x is written in this test, so the policy has to be refused
            // without depending on the source being there.
            blocking.migrate(legacySource("x"), destination,
                             KeychainPolicy::userPresenceDeviceOnly(), false);
        },
        KeychainError::invalidPolicy("this keychain cannot enforce user presence"));
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
