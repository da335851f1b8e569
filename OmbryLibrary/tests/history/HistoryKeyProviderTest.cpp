/*
 * Checks how a history key is obtained from a resolved keychain policy, and how build settings
 * lead to that policy. keyBlocking gets a store factory from the tests, so they can see whether a
 * store is asked for and under which names. A key is created when the call permits it, then read
 * back by a later call that does not.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/history/HistoryKeyProvider.h"
#include "OmbryLibrary/history/HistoryStoreError.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace OmbryLibrary {
namespace {

namespace Policy = VarekSecurity::KeychainGroupPolicy;

// Takes the name of the running test, so tests do not meet each other's items. Call it inside a
// test body: current_test_info() is null elsewhere.
std::string service() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test.history.") + info->name();
}

Policy::Resolution keychain(Policy::Environment environment) {
    return Policy::Keychain{environment, Policy::expectedAccessGroup(environment)};
}

TEST(HistoryKeyProviderTest, memoryOnlyNeverMakesAStore) {
    bool made = false;
    const Policy::MemoryOnlyReason reason{Policy::MemoryOnlyCase::foreignGroupGranted,
                                          Policy::Environment::development};
    try {
        HistoryKeyProvider::keyBlocking(reason, service(), false, [&](auto&&...) {
            made = true;
            // Gives the lambda its return type; a passing test never reaches it.
            return HistoryKeyProvider::keychainStore("s", "a", "g");
        });
        ADD_FAILURE() << "a key for a memory-only build";
    } catch (const HistoryKeyProvider::MemoryOnly& memoryOnly) {
        EXPECT_EQ(memoryOnly, HistoryKeyProvider::MemoryOnly(reason));
        EXPECT_EQ(memoryOnly.message(), Policy::summary(reason));
    }
    EXPECT_FALSE(made);
}

TEST(HistoryKeyProviderTest, createsOnceAndReturnsTheSameKey) {
    OmbryKeychain::Testing::TestKeyring::shared();
    std::vector<std::string> names;
    const HistoryKeyProvider::StoreFactory factory = [&](const std::string& s, const std::string& a,
                                                         const std::string& g) {
        names.push_back(s + "|" + a + "|" + g);
        return HistoryKeyProvider::keychainStore(s, a, g);
    };
    const auto resolution = keychain(Policy::Environment::production);
    try {
        // With true a missing key is an error and none is made; the call with false below may
        // create one.
        HistoryKeyProvider::keyBlocking(resolution, service(), true, factory);
        ADD_FAILURE() << "a key where none is stored";
    } catch (const HistoryStoreError& error) {
        EXPECT_EQ(error, HistoryStoreError::encryptionRequired());
    }
    const auto first = HistoryKeyProvider::keyBlocking(resolution, service(), false, factory);
    // Passing true succeeds now because the call before it stored the key.
    const auto again = HistoryKeyProvider::keyBlocking(resolution, service(), true, factory);
    EXPECT_EQ(first.byteCount(), 32u);
    EXPECT_TRUE(std::equal(first.bytes().begin(), first.bytes().end(), again.bytes().begin(),
                           again.bytes().end()));
    // names holds service, account and group joined with bars, which fixes the names under which
    // the key is looked up.
    EXPECT_EQ(names.at(0), service() + "|history-encryption-v2|" +
                               Policy::expectedAccessGroup(Policy::Environment::production));

    // Service and environment both differ from the first call, so the production key must not turn
    // up here.
    const auto development = HistoryKeyProvider::keyBlocking(
        keychain(Policy::Environment::development), service() + ".dev", false, factory);
    EXPECT_FALSE(std::equal(first.bytes().begin(), first.bytes().end(), development.bytes().begin(),
                            development.bytes().end()));
}

TEST(KeychainGroupPolicyBuildTest, buildSettingsFollowTheApplicationIdentifier) {
    const auto production = Policy::buildSettings("com.vareklab.ombry");
    EXPECT_EQ(production.environment, "production");
    EXPECT_EQ(production.accessGroup, Policy::expectedAccessGroup(Policy::Environment::production));
    EXPECT_EQ(Policy::buildSettings("com.vareklab.ombry.dev").environment, "development");
    // Granted its own group, each build keeps keys in the keyring.
    for (const char* identifier : {"com.vareklab.ombry", "com.vareklab.ombry.dev"}) {
        // The group granted below is the one the settings ask for, so resolve must answer Keychain
        // and not a memory-only reason.
        const auto settings = Policy::buildSettings(identifier);
        const auto group = *settings.accessGroup;
        EXPECT_TRUE(std::holds_alternative<Policy::Keychain>(
            Policy::resolve(settings.environment, settings.bundleIdentifier, settings.accessGroup,
                            std::vector<std::string>{group})));
    }
    EXPECT_EQ(Policy::summary(keychain(Policy::Environment::production)),
              "Uses the Ombry keyring group.");
}

}  // namespace
}  // namespace OmbryLibrary
