#include <gtest/gtest.h>

#include "app/entry/AppDelegate.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspaceServices.h"

using namespace Ombry;

// From unset values: explain-on-hover, bidi and remote clipboard writes turn off, secure
// keyboard entry turns on, and notification content asks before it turns on.
TEST(AppDelegateCommandsTest, TogglesFromUnsetValues) {
    Ombry::Testing::qtApp();
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    configuration->start();
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.setSettings(configuration.get(), settings.defaults.get());
    auto& defaults = *settings.defaults;

    const struct {
        const char* action;
        const char* key;
        bool after;
    } toggles[] = {
        {"toggleExplainOnHover:", "explainOnHover", false},
        {"toggleBidi:", "bidi", false},
        {"toggleRemoteClipboard:", "remoteClipboardWrites", false},
        {"toggleSecureInput:", "secureKeyboardEntry", true},
    };
    for (const auto& each : toggles) {
        SCOPED_TRACE(each.action);
        ASSERT_TRUE(delegate.respondsTo(each.action));
        delegate.perform(each.action, 0);
        EXPECT_EQ(defaults.boolean(each.key), each.after);
        delegate.perform(each.action, 0);
        EXPECT_EQ(defaults.boolean(each.key), !each.after);
    }
    // The configured ones went through ombry.toml.
    EXPECT_NE(settings.contents().find("bidi = true"), std::string::npos);
    EXPECT_EQ(configuration->errorMessage(), std::nullopt);

    int asked = 0;
    bool answer = false;
    delegate.confirmNotificationContent = [&] {
        ++asked;
        return answer;
    };
    delegate.perform("toggleNotificationContent:", 0);  // "Keep Generic Notifications"
    EXPECT_EQ(asked, 1);
    EXPECT_NE(defaults.boolean("privacy.notificationContent"), true);
    answer = true;
    delegate.perform("toggleNotificationContent:", 0);  // "Show Content"
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(defaults.boolean("privacy.notificationContent"), true);
    delegate.perform("toggleNotificationContent:", 0);  // turning off asks nothing
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(defaults.boolean("privacy.notificationContent"), false);
}

// Each toggle's check mark is the user default it writes: the unset value at first, then what
// the toggle wrote, and whatever else changes the setting (a file edit mirrored into the
// defaults) shows too; a value that is no Bool reads as unset, as the toggle reads it.
TEST(AppDelegateCommandsTest, EachToggleShowsTheSettingItWrites) {
    Ombry::Testing::qtApp();
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    configuration->start();
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.setSettings(configuration.get(), settings.defaults.get());
    delegate.confirmNotificationContent = [] { return true; };
    auto& defaults = *settings.defaults;

    const struct {
        const char* action;
        const char* key;
        bool unset;
    } toggles[] = {
        {"toggleSecureInput:", "secureKeyboardEntry", false},
        {"toggleExplainOnHover:", "explainOnHover", true},
        {"toggleBidi:", "bidi", true},
        {"toggleRemoteClipboard:", "remoteClipboardWrites", true},
        {"toggleNotificationContent:", "privacy.notificationContent", false},
    };
    for (const auto& each : toggles) {
        SCOPED_TRACE(each.action);
        EXPECT_EQ(delegate.validate(each.action).checked, each.unset);
        delegate.perform(each.action, 0);
        ASSERT_EQ(defaults.boolean(each.key), !each.unset);
        EXPECT_EQ(delegate.validate(each.action).checked, !each.unset);
        delegate.perform(each.action, 0);
        EXPECT_EQ(delegate.validate(each.action).checked, each.unset);
        defaults.set(each.key, !each.unset);
        EXPECT_EQ(delegate.validate(each.action).checked, !each.unset);
        defaults.set(each.key, std::string("yes"));
        EXPECT_EQ(delegate.validate(each.action).checked, each.unset);
        EXPECT_TRUE(delegate.validate(each.action).enabled);
    }
    // Commands that are no switch carry no check mark.
    EXPECT_EQ(delegate.validate("newWindow:").checked, std::nullopt);
}
