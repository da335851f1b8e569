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

struct SecureKeyboardEntryTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        saved = SecureKeyboardEntry::system();
        savedBridge = SecureKeyboardEntry::agentBridge();
        SecureKeyboardEntry::release();
        AppDefaults::shared().remove(SecureKeyboardEntry::defaultsKey);
        auto& system = SecureKeyboardEntry::system();
        system.isApplicationActive = [this] { return active; };
        system.enable = [this] {
            calls.push_back("enable");
            return true;
        };
        system.disable = [this] { calls.push_back("disable"); };
        auto& bridge = SecureKeyboardEntry::agentBridge();
        bridge.stampSecureState = [this](bool on) {
            calls.push_back(on ? "stamp on" : "stamp off");
        };
        bridge.revokeAllGrants = [this] { calls.push_back("revoke"); };
    }
    void TearDown() override {
        SecureKeyboardEntry::release();
        AppDefaults::shared().remove(SecureKeyboardEntry::defaultsKey);
        SecureKeyboardEntry::system() = saved;
        SecureKeyboardEntry::agentBridge() = savedBridge;
    }

    bool active = true;
    std::vector<std::string> calls;
    SecureKeyboardEntry::System saved;
    SecureKeyboardEntry::AgentBridgeHooks savedBridge;
};

using Calls = std::vector<std::string>;

TEST_F(SecureKeyboardEntryTest, settingOffNeverCalls) {
    SecureKeyboardEntry::sync();
    active = false;
    SecureKeyboardEntry::sync();
    active = true;
    SecureKeyboardEntry::sync();
    SecureKeyboardEntry::release();
    EXPECT_EQ(calls, Calls{});
}

TEST_F(SecureKeyboardEntryTest, switchingMakesOneBalancedCallEach) {
    SecureKeyboardEntry::set(true);
    EXPECT_EQ(calls, (Calls{"stamp on", "revoke", "enable"}));
    EXPECT_TRUE(SecureKeyboardEntry::isEnabled());
    calls.clear();
    SecureKeyboardEntry::set(false);
    EXPECT_EQ(calls, (Calls{"stamp off", "disable"}));
    EXPECT_FALSE(SecureKeyboardEntry::isEnabled());
}

TEST_F(SecureKeyboardEntryTest, activationChangesFollowTheApplication) {
    SecureKeyboardEntry::set(true);
    calls.clear();
    active = false;
    SecureKeyboardEntry::sync();
    SecureKeyboardEntry::sync();
    active = true;
    SecureKeyboardEntry::sync();
    SecureKeyboardEntry::sync();
    EXPECT_EQ(calls, (Calls{"disable", "enable"}));
    calls.clear();
    // Quitting while on and active disables once; again does nothing.
    SecureKeyboardEntry::release();
    SecureKeyboardEntry::release();
    EXPECT_EQ(calls, Calls{"disable"});
}

TEST_F(SecureKeyboardEntryTest, onAtLaunchWaitsForActivation) {
    AppDefaults::shared().set(SecureKeyboardEntry::defaultsKey, true);
    active = false;
    SecureKeyboardEntry::sync();
    EXPECT_EQ(calls, Calls{});
    active = true;
    SecureKeyboardEntry::sync();
    EXPECT_EQ(calls, Calls{"enable"});
}

}  // namespace
}  // namespace Ombry
