/*
 * Checks how an iTerm2 JSON profile becomes a theme preview, from text in memory and from files on
 * disk. The helpers build profile text from fragments, so that a case can differ from a readable
 * profile in a single point. Bad input ends in one of two ways: an unusable colour is left out and
 * counted in skipped, while a document that is no single profile is refused with a Failure whose
 * kind the tests compare. A file that cannot be read surfaces as the Failure of
 * TesseltConfigurationPreview instead.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/tests/themes/support/ThemeFixtures.h"
#include "OmbryLibrary/themes/ITerm2ThemePreview.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"

using OmbryLibrary::ITerm2ThemePreview;
using OmbryLibrary::Testing::bytesOf;
using TermEngine::RGB;
using Case = ITerm2ThemePreview::FailureCase;

namespace {

// A profile as iTerm2 exports one, with the given entries after "Name" and "Guid".
std::string profile(const std::string& entries) {
    // The comma is added only when there are entries: a trailing one would make the fixture
    // invalid JSON and hide what a case is about.
    return R"({"Name": "Fixture", "Guid": "6B1C3A94-1F0E-4C38-9D57-2F0AC1B1E0B1",
               "Columns": 80, "Normal Font": "Monaco 12")" +
           (entries.empty() ? "" : ", " + entries) + "}";
}

// Components are pasted in as raw JSON text, so a caller can also pass a quoted string or true
// where a number belongs. Entries given in more have to begin with their own comma.
std::string srgb(const std::string& red, const std::string& green, const std::string& blue,
                 const std::string& more = "") {
    return R"({"Color Space": "sRGB", "Red Component": )" + red + R"(, "Green Component": )" +
           green + R"(, "Blue Component": )" + blue + more + "}";
}

// Gives the kind of refusal, or nullopt when the text reads. Only this reader's own Failure is
// caught; another exception escapes and fails the calling test.
std::optional<Case> failureOf(const std::string& text) {
    try {
        ITerm2ThemePreview preview(bytesOf(text));
        return std::nullopt;
    } catch (const ITerm2ThemePreview::Failure& failure) {
        return failure.kind();
    }
}

}  // namespace

TEST(ITerm2ThemePreviewTest, ReadsAnExportedProfile) {
    const std::string text =
        profile(R"("Foreground Color": )" + srgb("1", "0.5", "0") + R"(, "Background Color": )" +
                srgb("0", "0", "0", R"(, "Alpha Component": 1)") + R"(, "Cursor Color": )" +
                srgb("0.2", "0.4", "0.6") + R"(, "Ansi 0 Color": )" + srgb("0", "0", "0") +
                R"(, "Ansi 15 Color": )" + srgb("1", "1", "1") + R"(, "Ansi 16 Color": )" +
                srgb("1", "0", "0") + R"(, "Ansi 03 Color": )" + srgb("1", "0", "0") +
                R"(, "Use Separate Colors for Light and Dark Mode": false)");
    const ITerm2ThemePreview preview(bytesOf(text));
    // Components from 0 to 1 scale to bytes with rounding: 0.5 * 255 = 127.5 gives 128, and 0.2 *
    // 255 gives 51.
    EXPECT_EQ(preview.colors.foreground, (RGB{255, 128, 0}));
    EXPECT_EQ(preview.colors.background, (RGB{0, 0, 0}));
    EXPECT_EQ(preview.colors.cursor, (RGB{51, 102, 153}));
    // Palette keys must be exact: 16 lies past the last index and 03 has a leading zero, so both
    // are ignored like unknown entries and do not count as skipped.
    EXPECT_EQ(preview.colors.palette,
              (std::map<std::uint8_t, RGB>{{0, {0, 0, 0}}, {15, {255, 255, 255}}}));
    EXPECT_EQ(preview.skipped, 0);
}

TEST(ITerm2ThemePreviewTest, SkipsEveryColourItCannotTake) {
    const struct {
        const char* what;
        std::string color;
    } unusable[] = {
        {"P3",
         R"({"Color Space": "P3", "Red Component": 1, "Green Component": 0, "Blue Component": 0})"},
        {"calibrated",
         R"({"Color Space": "Calibrated", "Red Component": 1, "Green Component": 0, "Blue Component": 0})"},
        {"translucent", srgb("1", "0.5", "0", R"(, "Alpha Component": 0.9)")},
        {"alpha as text", srgb("1", "0.5", "0", R"(, "Alpha Component": "1")")},
        {"above one", srgb("1.2", "0", "0")},
        {"below zero", srgb("-0.1", "0", "0")},
        {"component as text", srgb("\"1\"", "0", "0")},
        {"component as Boolean", srgb("true", "0", "0")},
        {"component missing",
         R"({"Color Space": "sRGB", "Red Component": 1, "Green Component": 0})"},
        {"space missing", R"({"Red Component": 1, "Green Component": 0, "Blue Component": 0})"},
        {"space as number",
         R"({"Color Space": 1, "Red Component": 1, "Green Component": 0, "Blue Component": 0})"},
        {"not an object", R"("#ff0000")"},
        {"null", "null"},
    };
    // A usable foreground goes along with each bad colour, to show that a bad entry costs only
    // itself. The palette has to stay empty, so a bad colour is neither clamped (1.2 does not
    // become 255) nor replaced by a default.
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.what);
        const ITerm2ThemePreview preview(bytesOf(profile(
            R"("Foreground Color": )" + srgb("1", "1", "1") + R"(, "Ansi 3 Color": )" + c.color)));
        EXPECT_EQ(preview.colors.foreground, (RGB{255, 255, 255}));
        EXPECT_TRUE(preview.colors.palette.empty());
        EXPECT_EQ(preview.skipped, 1);
    }
    // A profile without colours reads as an empty preview: absent entries are not skipped ones.
    const ITerm2ThemePreview none(bytesOf(profile("")));
    EXPECT_TRUE(none.colors.empty());
    EXPECT_EQ(none.skipped, 0);
}

TEST(ITerm2ThemePreviewTest, RefusesWhatIsNoSingleSharedProfile) {
    // The appearance key must be a JSON Boolean: true is an unsupported appearance, but the text
    // "false" makes the whole profile invalid. The truncated case keeps 40 characters, which ends
    // inside the Guid string. The nested arrays take 120000 bytes, below the limit of 131072, so
    // they are refused as a profile and not for their size. The 131073 spaces are no JSON either,
    // yet the answer is tooLarge, so the size decides first.
    const struct {
        const char* what;
        std::string text;
        Case failure;
    } cases[] = {
        {"a collection", R"({"Profiles": [)" + profile("") + "]}", Case::invalidProfile},
        {"a collection beside a profile", profile(R"("Profiles": [])"), Case::invalidProfile},
        {"light and dark", profile(R"("Use Separate Colors for Light and Dark Mode": true)"),
         Case::unsupportedAppearance},
        {"light and dark as text",
         profile(R"("Use Separate Colors for Light and Dark Mode": "false")"),
         Case::invalidProfile},
        {"no name", R"({"Guid": "x"})", Case::invalidProfile},
        {"empty name", R"({"Name": "", "Guid": "x"})", Case::invalidProfile},
        {"empty guid", R"({"Name": "x", "Guid": ""})", Case::invalidProfile},
        {"guid as number", R"({"Name": "x", "Guid": 7})", Case::invalidProfile},
        {"an array", "[" + profile("") + "]", Case::invalidProfile},
        {"no JSON", "Name = x", Case::invalidProfile},
        {"not UTF-8", R"({"Name": "\xff", "Guid": "x"})", Case::invalidProfile},
        {"truncated", profile("").substr(0, 40), Case::invalidProfile},
        {"deeply nested", std::string(60000, '[') + std::string(60000, ']'), Case::invalidProfile},
        {"over the limit", std::string(131073, ' '), Case::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.text), c.failure);
    }
    // Nesting inside an ignored entry is read and let go without trouble.
    EXPECT_EQ(failureOf(profile(R"("Deep": )" + std::string(60000, '[') + std::string(60000, ']'))),
              std::nullopt);
}

TEST(ITerm2ThemePreviewTest, ChecksTheFileNameBeforeReading) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-iterm2");
    const std::string text = profile(R"("Foreground Color": )" + srgb("1", "1", "1"));
    // The extension is compared without regard to case.
    for (const char* name : {"profile.json", "PROFILE.JSON"}) {
        OmbryLibrary::Testing::writeFile(folder.path / name, text);
        EXPECT_EQ(ITerm2ThemePreview::fromFile(folder.path / name).colors.foreground,
                  (RGB{255, 255, 255}));
    }
    // The same text reads under a .json name above, so here only the extension can cause the
    // refusal.
    OmbryLibrary::Testing::writeFile(folder.path / "profile.itermcolors", text);
    try {
        ITerm2ThemePreview::fromFile(folder.path / "profile.itermcolors");
        ADD_FAILURE() << "read a file without the json extension";
    } catch (const ITerm2ThemePreview::Failure& failure) {
        EXPECT_EQ(failure.kind(), Case::wrongFileType);
    }
    // The name is acceptable here, so the refusal comes from the read itself. Callers of fromFile
    // have to expect this second failure type too.
    EXPECT_THROW(ITerm2ThemePreview::fromFile(folder.path / "missing.json"),
                 OmbryLibrary::TesseltConfigurationPreview::Failure);
}
