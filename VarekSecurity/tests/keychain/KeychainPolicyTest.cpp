/*
 * Pins down the value types the keychain code is built on: which policies, error codes, item names
 * and stored snapshots are accepted, and the exact text each prints. Most tests walk a table whose
 * rows pair an input with the expected result, and a null refusal marks a row that must be
 * accepted. The refusing calls report by throwing KeychainError, so those loops check accepted
 * rows inside the try block and refused rows in the handler. Nothing here talks to a keyring, and
 * the tests share no state, so they can run in any sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainItemKey.h"
#include "VarekSecurity/keychain/KeychainItemSnapshot.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"

// The keychain vocabulary: accessibility and protection classes, policies, errors and names.
namespace {

using namespace VarekSecurity;
using Accessibility = KeychainAccessibility;
using Protection = KeychainProtection;

// Several rows break two rules at once, and the expected text shows which rule is tested first. A
// synchronizable whenUnlockedThisDeviceOnly item with userPresence also breaks the user-presence
// rule, yet the ThisDeviceOnly text is expected. Likewise afterFirstUnlock with biometryAny and
// synchronizable is refused for synchronization, not for lacking device binding. Reordering the
// checks in make() would change these messages.
TEST(KeychainPolicyTest, ValidationRulesApplyInOrder) {
    struct Case {
        Accessibility accessibility;
        Protection protection;
        bool synchronizable;
        const char* refusal;  // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {Accessibility::whenUnlocked, Protection::none, true, nullptr},
        {Accessibility::whenUnlockedThisDeviceOnly, Protection::none, true,
         "a synchronizable item cannot use a ThisDeviceOnly class"},
        {Accessibility::whenUnlockedThisDeviceOnly, Protection::userPresence, true,
         "a synchronizable item cannot use a ThisDeviceOnly class"},
        {Accessibility::afterFirstUnlock, Protection::biometryAny, true,
         "a synchronizable item cannot require user presence"},
        {Accessibility::afterFirstUnlock, Protection::userPresence, false,
         "a user-presence item must be device-bound"},
        {Accessibility::whenPasscodeSetThisDeviceOnly, Protection::biometryCurrentSet, false,
         nullptr},
        {Accessibility::afterFirstUnlock, Protection::none, false, nullptr},
    };
    for (const auto& test : cases) {
        try {
            const auto policy =
                KeychainPolicy::make(test.accessibility, test.protection, test.synchronizable);
            // Reaching this line means make() accepted the policy, so a row with a refusal text
            // fails here and prints the policy that slipped through.
            EXPECT_EQ(test.refusal, nullptr) << policy.description();
            EXPECT_EQ(policy.accessibility(), test.accessibility);
            EXPECT_EQ(policy.protection(), test.protection);
            EXPECT_EQ(policy.synchronizable(), test.synchronizable);
        } catch (const KeychainError& error) {
            // Has to be an ASSERT: it leaves the test when an accepted row throws, so the null
            // refusal is never handed to invalidPolicy() below.
            ASSERT_NE(test.refusal, nullptr) << error.description();
            EXPECT_EQ(error, KeychainError::invalidPolicy(test.refusal));
        }
    }
}

// Ties each preset to its full printed form, so a change to any of its three settings shows up as
// a text difference.
TEST(KeychainPolicyTest, PresetsKeepTheRulesAndPrint) {
    const std::vector<std::pair<KeychainPolicy, std::string>> presets = {
        {KeychainPolicy::defaultPolicy(),
         "KeychainPolicy(whenUnlockedThisDeviceOnly, protection: none, synchronizable: false)"},
        {KeychainPolicy::afterFirstUnlockDeviceOnly(),
         "KeychainPolicy(afterFirstUnlockThisDeviceOnly, protection: none, synchronizable: false)"},
        {KeychainPolicy::userPresenceDeviceOnly(),
         "KeychainPolicy(whenUnlockedThisDeviceOnly, protection: userPresence, synchronizable: "
         "false)"},
        {KeychainPolicy::biometryCurrentSetDeviceOnly(),
         "KeychainPolicy(whenPasscodeSetThisDeviceOnly, protection: biometryCurrentSet, "
         "synchronizable: false)"},
        {KeychainPolicy::afterFirstUnlockRestorable(),
         "KeychainPolicy(afterFirstUnlock, protection: none, synchronizable: false)"},
        {KeychainPolicy::synchronized(),
         "KeychainPolicy(afterFirstUnlock, protection: none, synchronizable: true)"},
    };
    for (const auto& [policy, text] : presets) {
        EXPECT_EQ(policy.description(), text);
        // Rebuilding the preset from its own parts sends it through the validation in make(). A
        // preset that broke a rule would throw here, and one that lost a setting on the way would
        // compare unequal.
        EXPECT_EQ(KeychainPolicy::make(policy.accessibility(), policy.protection(),
                                       policy.synchronizable()),
                  policy);
    }
    EXPECT_TRUE(KeychainPolicy::defaultPolicy().isDeviceBound());
    // Being unsynchronized is not enough to be device-bound: this preset has synchronizable false,
    // but its class is afterFirstUnlock without ThisDeviceOnly.
    EXPECT_FALSE(KeychainPolicy::afterFirstUnlockRestorable().isDeviceBound());
    EXPECT_FALSE(KeychainPolicy::synchronized().isDeviceBound());
    // Hashes of unequal values may collide in general, so this holds for this particular pair,
    // which differs in both accessibility and synchronizable.
    EXPECT_NE(KeychainPolicy::defaultPolicy().hash(), KeychainPolicy::synchronized().hash());
}

// Each accessibility class has two spellings, its raw value and its Security attribute value, and
// both must lead back to the same class. A new class added to allKeychainAccessibilities is
// covered by the loop without further edits.
TEST(KeychainPolicyTest, AccessibilityAndProtectionNamesAndValues) {
    int deviceOnly = 0;
    for (const auto accessibility : allKeychainAccessibilities) {
        EXPECT_EQ(keychainAccessibility(rawValue(accessibility)), accessibility);
        EXPECT_EQ(keychainAccessibilityOfAttribute(securityAttributeValue(accessibility)),
                  accessibility);
        // The bool adds 0 or 1, so the sum is the number of device-only classes. Adding another
        // such class means raising the 3 expected below.
        deviceOnly += isThisDeviceOnly(accessibility);
    }
    EXPECT_EQ(deviceOnly, 3);
    // Lookups are exact and case-sensitive: a capital first letter or an all-lowercase spelling
    // gives an empty optional rather than the nearest class.
    EXPECT_FALSE(keychainAccessibility("WhenUnlocked").has_value());
    EXPECT_FALSE(keychainAccessibility("whenunlockedthisdeviceonly").has_value());
    EXPECT_FALSE(keychainAccessibilityOfAttribute("always").has_value());
    EXPECT_FALSE(keychainAccessibilityOfAttribute("").has_value());

    // The numbers are flag bits, not positions in the enum: biometryCurrentSet is the fourth entry
    // but has the value 8, so casting the enum to an integer would give wrong flags.
    const std::vector<std::pair<Protection, std::uint32_t>> flags = {
        {Protection::none, 0},
        {Protection::userPresence, 1},
        {Protection::biometryAny, 2},
        {Protection::biometryCurrentSet, 8}};
    for (const auto& [protection, value] : flags) {
        EXPECT_EQ(accessControlFlags(protection), value);
        EXPECT_EQ(keychainProtection(rawValue(protection)), protection);
    }
    EXPECT_FALSE(keychainProtection("None").has_value());
}

// Each row holds a result code, the text it must print and the code osStatus() must give back.
// Four codes have a case of their own; the other three, 0 among them, become unexpected(n) and
// keep their number. The code survives in both groups, so a caller can still read -25308 from a
// locked error.
TEST(KeychainErrorTest, ResultCodesMapToCasesWithTheirTexts) {
    const std::vector<std::tuple<std::int32_t, std::string, std::optional<std::int32_t>>> cases = {
        {-34018, "KeychainError.missingEntitlement (-34018)", -34018},
        {-25308, "KeychainError.locked (errSecInteractionNotAllowed)", -25308},
        {-25293, "KeychainError.authenticationFailed", -25293},
        {-128, "KeychainError.userCanceled", -128},
        {-25300, "KeychainError.unexpected(-25300)", -25300},
        {0, "KeychainError.unexpected(0)", 0},
        {-25291, "KeychainError.unexpected(-25291)", -25291},
    };
    for (const auto& [status, text, osStatus] : cases) {
        const auto error = KeychainError::fromStatus(status);
        EXPECT_EQ(error.description(), text);
        // what() must carry the same text as description(), since handlers that know just
        // std::exception see nothing else.
        EXPECT_STREQ(error.what(), text.c_str());
        EXPECT_EQ(error.osStatus(), osStatus);
    }
    EXPECT_TRUE(KeychainError::fromStatus(-25308).isLocked());
    EXPECT_FALSE(KeychainError::fromStatus(-25293).isLocked());

    // An error built from a text or from a bare case has no result code behind it, so osStatus()
    // is empty instead of 0, which would be indistinguishable from fromStatus(0).
    const auto invalid = KeychainError::invalidPolicy("x");
    EXPECT_EQ(invalid.description(), "KeychainError.invalidPolicy(x)");
    EXPECT_FALSE(invalid.osStatus().has_value());
    EXPECT_EQ(KeychainError::invalidKey("y").description(), "KeychainError.invalidKey(y)");
    // Equality takes in both the case and its detail: the same case with another text differs, and
    // so does the same text under another case. The tests that compare whole errors rely on this.
    EXPECT_NE(KeychainError::invalidKey("y"), KeychainError::invalidKey("z"));
    EXPECT_NE(KeychainError::invalidKey("y"), KeychainError::invalidPolicy("y"));
    EXPECT_EQ(KeychainError(KeychainError::Case::migrationConflict).description(),
              "KeychainError.migrationConflict");
    EXPECT_FALSE(KeychainError(KeychainError::Case::malformedData).osStatus().has_value());
}

// Repeats a whole string, which the std::string fill constructor cannot do for a two-byte UTF-8
// character. A count of zero or less gives an empty string.
std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += text;
    return result;
}

// Fields are checked as service, then account, then accessGroup: with all three empty the service
// is named, and once the service is filled the account is. The limits are inclusive, so 255 and
// 4096 bytes pass while 256 and 4097 are refused.
TEST(KeychainItemKeyTest, NameLimitsInOrder) {
    const std::string service255(255, 's');
    const std::string account4096(4096, 'a');
    const std::vector<std::pair<KeychainItemKey, const char*>> cases = {
        {{service255, account4096, "g"}, nullptr},
        {{service255 + "s", "a", "g"}, "service exceeds 255 bytes"},
        {{"", "", ""}, "service is empty"},
        {{"s", "", ""}, "account is empty"},
        {{"s", account4096 + "a", "g"}, "account exceeds 4096 bytes"},
        {{"s", "a", ""}, "accessGroup is empty"},
        {{"s", "a", std::string(256, 'g')}, "accessGroup exceeds 255 bytes"},
        // Limits count UTF-8 bytes, not characters: 192 characters, 256 bytes.
        {{std::string(128, 's') + repeated("\xc3\xa9", 64), "a", "g"},
         "service exceeds 255 bytes"},
    };
    for (const auto& [key, refusal] : cases) {
        try {
            key.validate();
            EXPECT_EQ(refusal, nullptr);
        } catch (const KeychainError& error) {
            // Stops the test before a null refusal could reach invalidKey(), which happens if a
            // key meant to pass is refused.
            ASSERT_NE(refusal, nullptr) << error.description();
            EXPECT_EQ(error, KeychainError::invalidKey(refusal));
        }
    }
}

// The printed forms may end up in logs, so the account is left out of the key's text and reduced
// to a marker in the query's: <set> when present, * when absent. An absent group prints as a dash.
TEST(KeychainItemKeyTest, TextFormsNeverShowTheAccount) {
    const KeychainItemKey key{"svc", "hidden-account", "grp"};
    EXPECT_EQ(key.description(), "KeychainItemKey(service: svc, group: grp)");
    const auto query = key.query(KeychainSyncMatch::syncedOnly);
    EXPECT_EQ(query.description(),
              "KeychainQuery(service: svc, account: <set>, group: grp, sync: syncedOnly, "
              "location: dataProtection)");
    // With no account the query stands for any account of the service, and its accessibility of
    // whenUnlocked does not appear in the text at all.
    KeychainQuery open{"svc", std::nullopt, std::nullopt, KeychainSyncMatch::any,
                       KeychainQuery::Location::dataProtection, KeychainAccessibility::whenUnlocked};
    EXPECT_EQ(open.description(),
              "KeychainQuery(service: svc, account: *, group: -, sync: any, location: "
              "dataProtection)");
    const auto legacy = KeychainQuery::legacyFileKeychain("svc", "hidden-account");
    EXPECT_EQ(legacy.description(),
              "KeychainQuery(service: svc, account: <set>, group: -, sync: localOnly, location: "
              "legacyFileKeychain)");
}

// A match compares the accessibility class and the synchronizable flag and leaves protection out.
// That is why the same snapshot matches both defaultPolicy and userPresenceDeviceOnly: they share
// whenUnlockedThisDeviceOnly and differ just in protection.
TEST(KeychainItemKeyTest, SnapshotsMatchOnAccessibilityAndSynchronisation) {
    KeychainItemSnapshot snapshot;
    snapshot.accessibility = KeychainAccessibility::whenUnlockedThisDeviceOnly;
    EXPECT_TRUE(snapshot.matches(KeychainPolicy::defaultPolicy()));
    EXPECT_TRUE(snapshot.matches(KeychainPolicy::userPresenceDeviceOnly()));
    EXPECT_FALSE(snapshot.matches(KeychainPolicy::afterFirstUnlockDeviceOnly()));
    snapshot.synchronizable = true;
    EXPECT_FALSE(snapshot.matches(KeychainPolicy::defaultPolicy()));
    // A snapshot with no known accessibility matches neither policy below. The flag goes back to
    // false first, so the missing class is the sole reason for the mismatch.
    snapshot.accessibility.reset();
    snapshot.synchronizable = false;
    for (const auto& policy :
         {KeychainPolicy::defaultPolicy(), KeychainPolicy::afterFirstUnlockRestorable()}) {
        EXPECT_FALSE(snapshot.matches(policy));
    }
}

}  // namespace
