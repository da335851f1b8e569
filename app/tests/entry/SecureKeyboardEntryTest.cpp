// The secure input calls stay balanced with the setting and the application's activity, and
// switching it on revokes the agent grants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/entry/SecureKeyboardEntry.h"
#include "app/profile/AppDefaults.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

// Replaces the system and agent bridge calls with lambdas that append to one list, so a test can
// compare the order across both. `active` stands for the application's activity; changing it has
// no effect until the test calls `sync`.
struct SecureKeyboardEntryTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        // The setting lives in shared defaults that outlast a fixture, so it is removed before and
        // after each test to keep one from turning on the next.
        AppDefaults::shared().remove(SecureKeyboardEntry::defaultsKey);
        auto& system = entry.system();
        system.isApplicationActive = [this] { return active; };
        system.enable = [this] {
            calls.push_back("enable");
            // Reports success, so the entry counts the call as made and owes one `disable`.
            return true;
        };
        system.disable = [this] { calls.push_back("disable"); };
        auto& bridge = entry.agentBridge();
        bridge.stampSecureState = [this](bool on) {
            calls.push_back(on ? "stamp on" : "stamp off");
        };
        bridge.revokeAllGrants = [this] { calls.push_back("revoke"); };
    }
    void TearDown() override {
        // May still append "disable" when a test ends switched on, which is harmless because
        // `calls` is alive here.
        entry.release();
        AppDefaults::shared().remove(SecureKeyboardEntry::defaultsKey);
    }

    bool active = true;
    std::vector<std::string> calls;
    // Made with no system: the fixture gives it its own.
    SecureKeyboardEntry entry{SecureKeyboardEntry::System{}};
};

using Calls = std::vector<std::string>;

// With the setting off, neither activity changes nor a release may reach the system.
TEST_F(SecureKeyboardEntryTest, settingOffNeverCalls) {
    entry.sync();
    active = false;
    entry.sync();
    active = true;
    entry.sync();
    entry.release();
    EXPECT_EQ(calls, Calls{});
}

// Grants are revoked before secure input is enabled, and only when switching on; switching off
// stamps the state and disables.
TEST_F(SecureKeyboardEntryTest, switchingMakesOneBalancedCallEach) {
    entry.set(true);
    EXPECT_EQ(calls, (Calls{"stamp on", "revoke", "enable"}));
    EXPECT_TRUE(entry.isEnabled());
    calls.clear();
    entry.set(false);
    EXPECT_EQ(calls, (Calls{"stamp off", "disable"}));
    EXPECT_FALSE(entry.isEnabled());
}

// The second `sync` in each state must add nothing: four calls give just one "disable" and one
// "enable".
TEST_F(SecureKeyboardEntryTest, activationChangesFollowTheApplication) {
    entry.set(true);
    calls.clear();
    active = false;
    entry.sync();
    entry.sync();
    active = true;
    entry.sync();
    entry.sync();
    EXPECT_EQ(calls, (Calls{"disable", "enable"}));
    calls.clear();
    // Quitting while on and active disables once; again does nothing.
    entry.release();
    entry.release();
    EXPECT_EQ(calls, Calls{"disable"});
}

TEST_F(SecureKeyboardEntryTest, onAtLaunchWaitsForActivation) {
    // Written straight to the defaults, as if left from an earlier run. This bypasses `set`, so
    // the later `sync` enables without a stamp or a revocation.
    AppDefaults::shared().set(SecureKeyboardEntry::defaultsKey, true);
    active = false;
    entry.sync();
    EXPECT_EQ(calls, Calls{});
    active = true;
    entry.sync();
    EXPECT_EQ(calls, Calls{"enable"});
}

}  // namespace
}  // namespace Ombry
