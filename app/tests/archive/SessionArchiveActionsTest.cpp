// The archive actions' parts that need no pane: the name rule, the list items, the location and
// the opening of its store with the QA key or without a keyring.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/profile/AppValidationProfile.h"
#include "app/tests/support/QtApp.h"
#include "platform/crypto/HkdfSha256.h"

using namespace Ombry;
namespace Actions = Ombry::SessionArchiveActions;

// Each name is trimmed first, then judged, and a refused one must be told in the form its row
// names. The two refusal forms exclude each other, so a row fails both when its own form is
// missing and when the other one appears.
TEST(SessionArchiveNames, TrimmedNamesWithinTheRules) {
    // How a refused name is told: the fixed sentence, or the name with what it hides shown.
    enum class Told { accepted, fixedSentence, shownEscaped };
    using enum Told;
    // The length rows pin the limit to UTF-8 bytes, not characters: 256 letters x take 256 bytes
    // and pass, and so do 128 letters of two bytes each, while 129 of those take 258 bytes and are
    // refused. The two variation selector rows differ only in what comes before the selector:
    // after the heart it is accepted, after a plain letter it is refused.
    const struct {
        const char* label;
        QString name;
        Told told;
    } cases[] = {
        {"plain", QStringLiteral("Build log"), accepted},
        {"only spaces", QStringLiteral("   "), fixedSentence},
        {"empty", QString(), fixedSentence},
        {"newline", QStringLiteral("two\nlines"), fixedSentence},
        {"tab", QStringLiteral("a\tb"), fixedSentence},
        {"escape", QStringLiteral("a\x1b[31mb"), fixedSentence},
        {"bidirectional override", QString::fromUtf8("a\u202Eb"), shownEscaped},
        {"Hangul fillers", QString::fromUtf8("\u3164\u3164"), shownEscaped},
        {"blank Braille pattern", QString::fromUtf8("Build\u2800log"), shownEscaped},
        {"grapheme joiner", QString::fromUtf8("a\u034Fb"), shownEscaped},
        {"lone variation selector", QString::fromUtf8("a\uFE0Fb"), shownEscaped},
        {"line separator inside", QString::fromUtf8("two\u2028lines"), shownEscaped},
        {"private use", QString::fromUtf8("icon\uE0B0"), shownEscaped},
        {"emoji with its selector", QString::fromUtf8("\u2764\uFE0F notes"), accepted},
        {"256 bytes", QString(256, QLatin1Char('x')), accepted},
        {"257 bytes", QString(257, QLatin1Char('x')), fixedSentence},
        {"128 two-byte letters", QString(128, QChar(0x00E9)), accepted},
        {"129 two-byte letters", QString(129, QChar(0x00E9)), fixedSentence},
    };
    for (const auto& each : cases) {
        const QString name = each.name.trimmed();
        EXPECT_EQ(Actions::isValidArchiveName(name), each.told == accepted) << each.label;
        // The refusal text is asked for only when the name was expected to be refused.
        if (each.told == accepted) continue;
        const QString told = Actions::invalidArchiveNameText(name);
        EXPECT_EQ(told == QStringLiteral("Choose a short name without line breaks."),
                  each.told == fixedSentence)
            << each.label << ": " << told.toStdString();
        // The opening bracket with U+ is the mark that a hidden character was written out as its
        // code point.
        EXPECT_EQ(told.contains(QStringLiteral("\u27E6U+")), each.told == shownEscaped)
            << each.label << ": " << told.toStdString();
    }
    EXPECT_EQ(Actions::invalidArchiveNameText(QString::fromUtf8("Build\u2800log")),
              QString::fromUtf8("\u201CBuild\u27E6U+2800\u27E7log\u201D holds characters that "
                                "do not show as themselves (marked \u27E6U+\u2026\u27E7 here). "
                                "Remove them."));
    // Trimming happens before the rule: spaces around a valid name are not counted.
    EXPECT_TRUE(Actions::isValidArchiveName(
        (QStringLiteral("  ") + QString(256, QLatin1Char('x')) + QStringLiteral("\n")).trimmed()));
}

TEST(SessionArchiveBrowserItems, TitleKindAndDate) {
    Ombry::Testing::qtApp();
    const QString separator = QStringLiteral(" \u00B7 ");
    const struct {
        const char* engineBuild;
        const char* kind;
    } kinds[] = {{"ombry-window-layout-v1", "Window Layout"},
                 {"ombry-tab-layout-v1", "Tab Layout"},
                 {"ombry-reviewed-tab-v1", "Tab with Reviewed Output"},
                 {"ombry-text-v1", "Command Output"},
                 {"something-else", "Command Output"}};
    // The last row is a build name that matches no known kind: it falls back to the label of plain
    // command output instead of failing.
    for (const auto& each : kinds)
        EXPECT_EQ(Actions::kindLabel(each.engineBuild), QString::fromUtf8(each.kind));
    // Time 0 is the start of 2001 in UTC, so a time zone west of it still shows the last evening
    // of 2000.
    const QString item = Actions::itemTitle("Build log", "ombry-text-v1", 0);
    EXPECT_TRUE(item.startsWith(QStringLiteral("Build log") + separator +
                                QStringLiteral("Command Output") + separator))
        << item.toStdString();
    // The date and time follow in the locale's medium form: the year 2001 or 2000 and seconds.
    const QString date = item.section(separator, 2);
    // Matches both years but not 1970, which a count from the Unix epoch would give.
    EXPECT_TRUE(date.contains(QStringLiteral("200"))) << date.toStdString();
    // Two colons mean hours, minutes and seconds; a form without seconds has one.
    EXPECT_EQ(date.count(QLatin1Char(':')), 2) << date.toStdString();
}

TEST(SessionArchiveLocation, BesideTheHistoryDatabase) {
    Ombry::Testing::qtApp();
    const auto location = Actions::Location::current();
    const char* data = std::getenv("XDG_DATA_HOME");
    // Stops the test here when the variable is unset, since a path must not be built from a null
    // pointer.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(location.directory, std::filesystem::path(data) / "ombry" / "Session Archives");
    EXPECT_EQ(location.bundleIdentifier, std::optional<std::string>(bundleIdentifier()));
    EXPECT_EQ(location.fixtureKey, nullptr);
}

TEST(SessionArchiveLocation, FixtureKeyIsHkdfOfTheProfileKeyWithTheFixedLabel) {
    const std::vector<std::uint8_t> profileBytes(32, 0x5a);
    const OmbryCrypto::SymmetricKey profileKey{std::span<const std::uint8_t>(profileBytes)};
    const auto derived = Actions::deriveFixtureKey(profileKey);
    ASSERT_EQ(derived.bytes().size(), 32u);
    const std::string label = "ombry qa session archives";
    // The expected key is derived here independently, with the label's 25 characters passed
    // without the terminating zero. A changed label or length would give another key, and stores
    // made with the old one would no longer match.
    const auto expected = OmbryCrypto::HkdfSha256::derive(
        profileBytes, {}, std::span(reinterpret_cast<const std::uint8_t*>(label.data()), 25), 32);
    EXPECT_TRUE(std::ranges::equal(derived.bytes(), std::span<const std::uint8_t>(expected)));
    // Catches a derivation that merely hands back the profile key.
    EXPECT_FALSE(std::ranges::equal(derived.bytes(), profileBytes));
}

// One location is opened twice, first without a key and then with one, so the key is the only
// difference between refusal and success.
TEST(SessionArchiveLocation, OpensWithTheFixtureKeyAndRefusesWithoutAnyKey) {
    QTemporaryDir folder;
    Actions::Location location;
    // A subfolder that does not exist yet, so that its presence later shows whether opening
    // created it.
    location.directory = folder.filePath(QStringLiteral("Session Archives")).toStdString();
    location.bundleIdentifier = "com.vareklab.ombry";
    try {
        (void)location.openStore();
        // Records the failure without throwing, so the handler below sees only what openStore
        // throws.
        ADD_FAILURE() << "opened without a key";
    } catch (const Actions::Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "Session archives require an available keyring (Secret Service) for this Ombry build.");
    }
    // The refusal has to come before anything is written to disk.
    EXPECT_FALSE(std::filesystem::exists(location.directory));

    const std::vector<std::uint8_t> keyBytes(32, 0x11);
    location.fixtureKey =
        std::make_shared<const OmbryCrypto::SymmetricKey>(std::span<const std::uint8_t>(keyBytes));
    // Declared after the temporary folder, so the store is released before the folder is removed.
    const auto store = location.openStore();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(std::filesystem::exists(location.directory / ".archive-key-check"));
}
