/*
 * Checks that a symmetric key is created once, then read back unchanged, whether the callers share
 * a process or not. The fixture supplies the backend, the blocking store used to plant and inspect
 * items behind the key store's back, and the captured log lines. Keys are compared as hex text,
 * which also lets a child process hand its key to the parent on standard output. For the
 * concurrent case the binary starts itself several times, running one test that is skipped in an
 * ordinary run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "platform/keychain/KeychainStatus.h"
#include "platform/keychain/testing/TestKeyring.h"
#include "VarekSecurity/keychain/KeychainSymmetricKeyStore.h"

// The symmetric key store against a real keyring daemon, and several processes creating one key.
namespace VarekSecurity::Testing::Keychain {
namespace {

namespace Testing = OmbryKeychain::Testing;
using Case = KeychainError::Case;
using OmbryCrypto::SymmetricKey;

// The parent passes this setting to the children it starts; InChildCreator skips itself when it is
// empty.
constexpr const char* childSetting = "VAREK_KEY_STORE_TEST_CHILD";
constexpr int creators = 6;

// Writes two lowercase digits per byte with leading zeros kept, so byte 10 becomes 0a and a
// 32-byte key gives 64 characters. The parent test depends on that fixed width when it cuts a key
// out of a child's output.
std::string hexOf(const SymmetricKey& key) {
    std::string text;
    // Two digits and the terminating null that snprintf writes.
    char digits[3];
    for (const auto byte : key.bytes()) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// A backend whose adds always meet an item that is gone by the time it is read.
class VanishingDuplicateBackend final : public KeychainBackend {
  public:
    ListResult list(const KeychainQuery& query) const override { return system_.list(query); }
    std::int32_t update(const KeychainQuery& query, std::span<const std::uint8_t> data,
                        AuthContext* authContext) const override {
        return system_.update(query, data, authContext);
    }
    std::int32_t move(const KeychainQuery& source, const KeychainQuery& destination,
                      const KeychainPolicy& policy, AuthContext* authContext) const override {
        return system_.move(source, destination, policy, authContext);
    }
    std::int32_t remove(const KeychainQuery& query) const override { return system_.remove(query); }
    // Reports not found whatever is asked, while add() below reports a duplicate. Together they
    // imitate an item that another process removes between the failed add and the read that
    // follows it.
    ReadResult read(const KeychainQuery&, bool, AuthContext*) const override {
        return {OmbryKeychain::Status::itemNotFound, std::nullopt};
    }
    std::int32_t add(const KeychainQuery&, std::span<const std::uint8_t>, const KeychainPolicy&,
                     AuthContext*) const override {
        return OmbryKeychain::Status::duplicateItem;
    }

  private:
    // Serves the calls that are not faked, so list, update, move and remove still reach the real
    // keyring.
    SystemKeychainBackend system_;
};

class KeychainSymmetricKeyStoreTest : public KeychainFixture {
  protected:
    // Builds a store with backup restore disallowed, so the policy passed in has to be a
    // ThisDeviceOnly one or the constructor throws.
    KeychainSymmetricKeyStore keyStore(const std::string& account,
                                       KeychainPolicy policy = KeychainPolicy::defaultPolicy(),
                                       int byteCount = 32) {
        return KeychainSymmetricKeyStore(backend, key(account), policy, byteCount, false);
    }
};

// Synchronization is refused first, even with allowsBackupRestore set. Then comes the device-only
// rule, then the size: the restorable policy with 20 bytes breaks both of those and gets the
// device-only text. Sizes 16, 24 and 32 appear as accepted, 0 and 20 as refused.
TEST_F(KeychainSymmetricKeyStoreTest, ConfigurationRulesApplyInOrder) {
    // Hides the file-level alias Case inside this test, where the name means a table row and not
    // an error case.
    struct Case {
        KeychainPolicy policy;
        int byteCount;
        bool allowsBackupRestore;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {KeychainPolicy::synchronized(), 32, true, "key material is never synchronized"},
        {KeychainPolicy::afterFirstUnlockRestorable(), 32, false,
         "key material must be ThisDeviceOnly unless allowsBackupRestore is set"},
        {KeychainPolicy::afterFirstUnlockRestorable(), 20, false,
         "key material must be ThisDeviceOnly unless allowsBackupRestore is set"},
        {KeychainPolicy::afterFirstUnlockRestorable(), 32, true, nullptr},
        {KeychainPolicy::defaultPolicy(), 20, false, "unsupported key size 20"},
        {KeychainPolicy::defaultPolicy(), 0, false, "unsupported key size 0"},
        {KeychainPolicy::defaultPolicy(), 16, false, nullptr},
        {KeychainPolicy::afterFirstUnlockDeviceOnly(), 24, false, nullptr},
        {KeychainPolicy::userPresenceDeviceOnly(), 32, false,
         "this keychain cannot enforce user presence"},
    };
    for (const auto& test : cases) {
        try {
            // The object is dropped at once, because the constructor itself does the checking and
            // throws; no key is loaded or created.
            KeychainSymmetricKeyStore(backend, key("config"), test.policy, test.byteCount,
                                      test.allowsBackupRestore);
            EXPECT_EQ(test.refusal, nullptr) << test.policy.description();
        } catch (const KeychainError& error) {
            ASSERT_NE(test.refusal, nullptr) << error.description();
            EXPECT_EQ(error, KeychainError::invalidPolicy(test.refusal));
        }
    }
}

TEST_F(KeychainSymmetricKeyStoreTest, CreatesOnceAndThenReadsTheSameKey) {
    const auto store = keyStore("history-key");
    // Looking for an existing key must not create one, which the direct read on the next line
    // confirms in the keyring itself.
    EXPECT_FALSE(store.existingKeyBlocking().has_value());
    EXPECT_FALSE(blocking.read(store.key(), KeychainSyncMatch::any).has_value());
    const auto created = store.loadOrCreateKeyBlocking();
    EXPECT_EQ(created.byteCount(), 32u);
    EXPECT_EQ(hexOf(store.loadOrCreateKeyBlocking()), hexOf(created));
    EXPECT_EQ(hexOf(*store.existingKeyBlocking()), hexOf(created));
    // The awaited variants must return the key that the blocking calls created, not one of their
    // own.
    EXPECT_EQ(hexOf(*await(store.existingKey())), hexOf(created));
    EXPECT_EQ(hexOf(await(store.loadOrCreateKey())), hexOf(created));

    const auto other = keyStore("archive-key", KeychainPolicy::defaultPolicy(), 16);
    const auto otherKey = await(other.loadOrCreateKey());
    EXPECT_EQ(otherKey.byteCount(), 16u);
    // The first 32 hex digits are the first 16 bytes of the longer key, so a short key that was
    // merely cut from it would fail here.
    EXPECT_NE(hexOf(otherKey), hexOf(created).substr(0, 32));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(KeychainSymmetricKeyStoreTest, AWrongItemIsReportedAndLeftAlone) {
    // The planted item is 16 bytes long while the store expects 32, and its policy is the expected
    // one, so the length alone is what makes it malformed.
    const auto shortItem = keyStore("short-key");
    blocking.write(Secret(std::string_view("sixteen bytes!!!")), shortItem.key(),
                   KeychainPolicy::defaultPolicy());
    const KeychainError malformed(Case::malformedData);
    expectKeychainError([&] { shortItem.existingKeyBlocking(); }, malformed);
    expectKeychainError([&] { shortItem.loadOrCreateKeyBlocking(); }, malformed);
    // Still 16 bytes: loadOrCreateKey must fail on an unusable item and not replace it, as
    // overwriting a key would make whatever it encrypted unreadable.
    EXPECT_EQ(blocking.read(shortItem.key(), KeychainSyncMatch::any)->byteCount(), 16u);

    const auto otherPolicy = keyStore("restorable-key");
    // This text is exactly 32 bytes, so the size check passes and the mismatch can come from
    // nothing but the policy.
    blocking.write(Secret(std::string_view("thirty-two bytes of key material")),
                   otherPolicy.key(), KeychainPolicy::afterFirstUnlockDeviceOnly());
    const KeychainError mismatch(Case::policyMismatch);
    expectKeychainError([&] { otherPolicy.existingKeyBlocking(); }, mismatch);
    expectKeychainError([&] { otherPolicy.loadOrCreateKeyBlocking(); }, mismatch);
}

TEST_F(KeychainSymmetricKeyStoreTest, ADuplicateThatVanishesIsAnUnexpectedFailure) {
    const KeychainSymmetricKeyStore store(std::make_shared<VanishingDuplicateBackend>(),
                                          key("vanishing-key"), KeychainPolicy::defaultPolicy(),
                                          32, false);
    // The store finds no key, tries to add one, is told of a duplicate, reads again and finds
    // nothing. It reports the duplicate code as unexpected instead of retrying without end.
    expectKeychainError([&] { store.loadOrCreateKeyBlocking(); }, KeychainError::unexpected(-25299));
    // The log line names the step, the code and the service, but not the account.
    EXPECT_EQ(logLines(), std::vector<std::string>{"read-after-duplicate failed: OSStatus -25299 "
                                                   "service=" + service()});
}

// Body of one child process: it loads or creates the shared key and prints it in the form the
// parent searches for.
TEST_F(KeychainSymmetricKeyStoreTest, InChildCreator) {
    if (Testing::childSetting(childSetting).empty()) GTEST_SKIP() << "child run only";
    // Service and account are literals here and in the parent, so all the processes address one
    // item.
    const KeychainSymmetricKeyStore store(backend,
                                          {"test.concurrent", "shared-key", testGroup},
                                          KeychainPolicy::defaultPolicy(), 32, false);
    std::printf("key=%s\n", hexOf(store.loadOrCreateKeyBlocking()).c_str());
}

TEST_F(KeychainSymmetricKeyStoreTest, ConcurrentCreatorsInSeveralProcessesGetOneKey) {
    std::vector<Testing::StartedChild> children;
    // All children are started before the first is waited for, so that their attempts to create
    // the key can overlap.
    for (int index = 0; index < creators; ++index) {
        children.push_back(Testing::startSelf("KeychainSymmetricKeyStoreTest.InChildCreator",
                                              {{childSetting, "1"}}, true));
    }
    std::set<std::string> keys;
    for (auto& child : children) {
        const auto run = Testing::finish(child);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.errors.find("shared-key"), std::string::npos);
        const auto at = run.output.find("key=");
        // Without this stop, npos + 4 would wrap round to 3 and an arbitrary piece of output would
        // be taken for a key. It also catches a child that skipped its test and still exited with
        // 0.
        ASSERT_NE(at, std::string::npos) << run.output;
        keys.insert(run.output.substr(at + 4, 64));
    }
    // The set merges equal keys, so one entry means that the creators who lost the race returned
    // the winner's key and not the one they had generated.
    EXPECT_EQ(keys.size(), 1u);
    const KeychainSymmetricKeyStore store(backend, {"test.concurrent", "shared-key", testGroup},
                                          KeychainPolicy::defaultPolicy(), 32, false);
    // The agreed key must also be the stored one; otherwise the children could agree on a key that
    // a later start would not find.
    EXPECT_EQ(hexOf(*store.existingKeyBlocking()), *keys.begin());
    EXPECT_EQ(blocking.accounts("test.concurrent", testGroup, KeychainSyncMatch::any).size(), 1u);
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
