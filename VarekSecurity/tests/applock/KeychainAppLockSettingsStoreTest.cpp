// The settings item against a real keyring daemon: absent, round trips, damage and read-back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VarekSecurity/applock/AppLockController.h"
#include "VarekSecurity/applock/KeychainAppLockSettingsStore.h"
#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "VarekSecurity/tests/support/FailureOf.h"

namespace VarekSecurity::Testing::Keychain {
namespace {

// A backend whose writes store other bytes than they were given.
class AlteringBackend final : public KeychainBackend {
  public:
    // Reads are passed through untouched, so a read-back shows the altered bytes that were really
    // stored.
    ReadResult read(const KeychainQuery& query, bool returnData,
                    AuthContext* authContext) const override {
        return system_.read(query, returnData, authContext);
    }
    ListResult list(const KeychainQuery& query) const override { return system_.list(query); }
    std::int32_t add(const KeychainQuery& query, std::span<const std::uint8_t> data,
                     const KeychainPolicy& policy, AuthContext* authContext) const override {
        return system_.add(query, altered(data), policy, authContext);
    }
    std::int32_t update(const KeychainQuery& query, std::span<const std::uint8_t> data,
                        AuthContext* authContext) const override {
        return system_.update(query, altered(data), authContext);
    }
    // A move is given no data, so there is nothing to alter.
    std::int32_t move(const KeychainQuery& source, const KeychainQuery& destination,
                      const KeychainPolicy& policy, AuthContext* authContext) const override {
        return system_.move(source, destination, policy, authContext);
    }
    std::int32_t remove(const KeychainQuery& query) const override { return system_.remove(query); }

  private:
    static std::vector<std::uint8_t> altered(std::span<const std::uint8_t> data) {
        std::vector<std::uint8_t> copy(data.begin(), data.end());
        // One flipped bit keeps the length the same, so only a comparison of the content can
        // notice it. The data must not be empty, as back() needs a last element.
        copy.back() ^= 0x01;
        return copy;
    }
    SystemKeychainBackend system_;
};

class KeychainAppLockSettingsStoreTest : public KeychainFixture {
  protected:
    // Without a second argument the store works on the fixture's own backend; a test passes
    // another one to change what gets written.
    std::shared_ptr<KeychainAppLockSettingsStore> settingsStore(
        const std::string& account, std::shared_ptr<const KeychainBackend> over = nullptr) {
        return std::make_shared<KeychainAppLockSettingsStore>(
            key(account), KeychainPolicy::defaultPolicy(), SecureStore(over ? over : backend));
    }
};

const AppLockSettings sample{true, 30, 600, true, AuthPolicy::deviceOwner};

TEST_F(KeychainAppLockSettingsStoreTest, NothingStoredLoadsNothing) {
    // An absent item is a normal answer and not an error, which lets load() in the controller tell
    // a first start from damage.
    EXPECT_EQ(await(settingsStore("none")->load()), std::nullopt);
}

TEST_F(KeychainAppLockSettingsStoreTest, SavedSettingsLoadUnchangedEvenWhenInvalid) {
    const auto store = settingsStore("round");
    // The second value is invalid in both durations. The store does not judge it; that is left to
    // the controller.
    for (const auto& value : {sample, AppLockSettings{true, -3, 0, false, AuthPolicy::biometricsOnly}}) {
        await(store->save(value));
        EXPECT_EQ(await(store->load()), value);
    }
    // Both saves went to the same account, so the second has to replace the first item and not add
    // another.
    EXPECT_EQ(blocking.accounts(service(), testGroup, KeychainSyncMatch::any).size(), 1u);
}

TEST_F(KeychainAppLockSettingsStoreTest, AReadBackThatDiffersFailsVerification) {
    const auto store = settingsStore("altered", std::make_shared<AlteringBackend>());
    // save() reads the item back after writing it, and a single differing bit is enough for it to
    // fail.
    expectKeychainError([&] { await(store->save(sample)); },
                        KeychainError(KeychainError::Case::verificationFailed));
}

TEST_F(KeychainAppLockSettingsStoreTest, TamperedItemsAreRefusedAndLockDown) {
    struct Row {
        std::string bytes;
        KeychainPolicy policy;
    };
    // The first row lacks the policy, the second names an unknown one and the third is not JSON.
    // The first two also say that the lock is off, so accepting them would open the application.
    const std::vector<Row> rows{
        {"{\"enabled\":false,\"gracePeriodSeconds\":0,\"obscureWhenInactive\":false}",
         KeychainPolicy::defaultPolicy()},
        {"{\"enabled\":false,\"gracePeriodSeconds\":0,\"obscureWhenInactive\":false,"
         "\"policy\":\"nobody\"}",
         KeychainPolicy::defaultPolicy()},
        {"\x01garbage", KeychainPolicy::defaultPolicy()},
        // Valid bytes, but the item's protection class was changed.
        {std::string(reinterpret_cast<const char*>(sample.encoded().data()),
                     sample.encoded().size()),
         KeychainPolicy::afterFirstUnlockDeviceOnly()},
    };
    int index = 0;
    for (const auto& row : rows) {
        // A separate account for each row keeps one row's item from being found or overwritten by
        // the next.
        const auto account = "tampered-" + std::to_string(index++);
        const auto store = settingsStore(account);
        // Written past the settings store, directly under its key, so that neither its encoding
        // nor its policy applies.
        blocking.write(Secret(std::string_view(row.bytes)), store->key(), row.policy);
        // The rows fail for different reasons, so the type of the exception is left open.
        EXPECT_ANY_THROW(await(store->load())) << row.bytes;
        // No authenticator is needed, because loading never prompts and this controller is not
        // asked to unlock.
        const auto controller = await(AppLockController::load(
            store, nullptr, systemAppLockClock(), AppLockSettings{}));
        // The item exists, so the defaults passed to load() must not stand in for it; they are for
        // an empty store only.
        EXPECT_EQ(controller->settings(), AppLockSettings::lockedDown());
        EXPECT_TRUE(controller->settingsUnreadable());
        EXPECT_EQ(controller->state(), AppLockController::State::locked);
    }
}

TEST_F(KeychainAppLockSettingsStoreTest, LoadingSavesTheDefaultsFirst) {
    const auto store = settingsStore("defaults");
    // With the lock off, these defaults give an unlocked start, which cannot be mistaken for the
    // lockdown after a failed load.
    const AppLockSettings defaults{false, 60, std::nullopt, false, AuthPolicy::deviceOwner};
    const auto controller =
        await(AppLockController::load(store, nullptr, systemAppLockClock(), defaults));
    EXPECT_EQ(controller->settings(), defaults);
    EXPECT_FALSE(controller->settingsUnreadable());
    EXPECT_EQ(controller->state(), AppLockController::State::unlocked);
    // Reading the store again shows that the defaults were really written and not just used in
    // memory.
    EXPECT_EQ(await(store->load()), defaults);
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
