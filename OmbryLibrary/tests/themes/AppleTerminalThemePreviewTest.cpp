/*
 * Checks how Apple Terminal profiles become theme previews, from a single archived colour up to
 * whole profile files. Table rows name prepared fixtures and the expected result, and helpers turn
 * an archive into an optional colour or a thrown failure into its kind. An empty optional means a
 * refused colour in the archive tests, but an accepted profile in the failure table.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/tests/themes/support/ThemeFixtures.h"
#include "OmbryLibrary/themes/AppleTerminalThemePreview.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"

using OmbryLibrary::AppleTerminalThemePreview;
using OmbryLibrary::TesseltConfigurationPreview;
using OmbryLibrary::Testing::TerminalFixtures;
using TermEngine::RGB;
using Case = AppleTerminalThemePreview::FailureCase;

namespace {

// The fixtures are made at the first call and shared by the tests in this process, so a test that
// needs a changed or renamed file works on a copy.
const TerminalFixtures& fixtures() {
    static const TerminalFixtures made;
    return made;
}

// The colour archived in the bytes, as a profile's data value holds them.
std::optional<RGB> colorOf(const std::vector<std::uint8_t>& archive) {
    // libplist copies the bytes into the node, which belongs to this function. The colour is taken
    // out before the node is freed.
    plist_t value = plist_new_data(reinterpret_cast<const char*>(archive.data()), archive.size());
    const auto color = AppleTerminalThemePreview::archivedColor(value);
    plist_free(value);
    return color;
}

// Gives nothing when the call succeeds. Just the profile reader's own Failure is caught, so an
// exception of another type escapes and fails the test instead of passing for an expected refusal.
template <typename Read>
std::optional<Case> failureOf(Read&& read) {
    try {
        read();
        return std::nullopt;
    } catch (const AppleTerminalThemePreview::Failure& failure) {
        return failure.kind();
    }
}

}  // namespace

// Neighbouring rows pin both sides of a limit: "components-128" and "padded-4096" still give a
// colour, "components-129" and "padded-4097" give none. When a limit moves, both rows of its pair
// have to move with it.
TEST(AppleTerminalThemePreviewTest, AcceptsOnlyTheOneColourArchiveShape) {
    const struct {
        const char* archive;
        std::optional<RGB> color;
    } cases[] = {
        {"rgb", RGB{0, 128, 255}},
        {"rgba-opaque", RGB{128, 128, 128}},
        {"rgba-translucent", std::nullopt},
        {"no-nul", std::nullopt},
        {"tab", std::nullopt},
        {"above-one", std::nullopt},
        {"minus-zero", RGB{0, 0, 255}},
        {"plus-and-exponent", RGB{255, 128, 0}},
        {"extra-spaces", RGB{255, 0, 0}},
        {"device-rgb", RGB{255, 0, 0}},
        {"white", RGB{128, 128, 128}},
        {"device-white", RGB{255, 255, 255}},
        {"space-5", std::nullopt},
        {"space-0", std::nullopt},
        {"space-string", std::nullopt},
        {"white-with-rgb-key", std::nullopt},
        {"five-components", std::nullopt},
        {"two-components", std::nullopt},
        {"letters", std::nullopt},
        {"components-128", RGB{0, 0, 0}},
        {"components-129", std::nullopt},
        {"extra-entry", std::nullopt},
        {"root-dict", std::nullopt},
        {"root-int", std::nullopt},
        {"root-uid-2", std::nullopt},
        {"class-dict", std::nullopt},
        {"class-uid-1", std::nullopt},
        {"version-string", std::nullopt},
        {"version-real", RGB{0, 128, 255}},
        {"version-other", std::nullopt},
        {"classes-reversed", std::nullopt},
        {"classname-other", std::nullopt},
        {"padded-4096", RGB{0, 128, 255}},
        {"padded-4097", std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows share one expectation, so the trace is what names the failing archive. EXPECT
        // rather than ASSERT lets the remaining rows run.
        SCOPED_TRACE(c.archive);
        EXPECT_EQ(colorOf(fixtures().archive(c.archive)), c.color);
    }
}

TEST(AppleTerminalThemePreviewTest, RefusesValuesThatAreNoBinaryArchive) {
    EXPECT_EQ(AppleTerminalThemePreview::archivedColor(nullptr), std::nullopt);
    // The text starts like a binary property list, but the node is a string and not data.
    plist_t text = plist_new_string("bplist00");
    EXPECT_EQ(AppleTerminalThemePreview::archivedColor(text), std::nullopt);
    plist_free(text);
    // The archive as an XML list is refused even though it holds the same colour.
    const auto binary = fixtures().archive("rgb");
    // Starting from null lets the ASSERT below stop the test if parsing fails, before the null
    // node is turned into XML.
    plist_t archive = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(binary.data()), binary.size(), &archive);
    ASSERT_NE(archive, nullptr);
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(archive, &xml, &length);
    EXPECT_EQ(colorOf(std::vector<std::uint8_t>(xml, xml + length)), std::nullopt);
    // libplist allocated this buffer, so its own function releases it. The vector above holds a
    // separate copy.
    plist_to_xml_free(xml);
    plist_free(archive);
}

TEST(AppleTerminalThemePreviewTest, ReadsExportedProfilesInBothFormats) {
    for (const char* form : {"full", "full-binary"}) {
        SCOPED_TRACE(form);
        const auto preview = AppleTerminalThemePreview::fromFile(fixtures().profile(form));
        EXPECT_EQ(preview.colors.foreground, (RGB{0, 128, 255}));
        EXPECT_EQ(preview.colors.background, (RGB{255, 0, 0}));
        EXPECT_EQ(preview.colors.cursor, (RGB{128, 128, 128}));
        // A wrong count ends the test here, before the lookups below could throw on a short
        // palette.
        ASSERT_EQ(preview.colors.palette.size(), 16u);
        EXPECT_EQ(preview.colors.palette.at(1), (RGB{255, 0, 0}));  // "ANSIRedColor"
        EXPECT_EQ(preview.colors.palette.at(2), (RGB{0, 0, 0}));
        // The eight normal colours come first and the bright ones follow in the same order, so
        // bright white is 8 + 7 = 15.
        EXPECT_EQ(preview.colors.palette.at(15), (RGB{0, 0, 255}));  // "ANSIBrightWhiteColor"
        EXPECT_EQ(preview.skipped, 1);                               // "Font"
    }
    // Comparing whole previews makes the two formats agree in whatever the equality covers beyond
    // the entries picked out above.
    EXPECT_EQ(AppleTerminalThemePreview::fromFile(fixtures().profile("full")),
              AppleTerminalThemePreview::fromFile(fixtures().profile("full-binary")));
}

// A profile without a usable colour still loads. The skipped count tells the cases apart:
// "unusable" has four entries that were passed over, "no-colors" has none.
TEST(AppleTerminalThemePreviewTest, CountsEveryEntryItDidNotUse) {
    const struct {
        const char* profile;
        bool foreground;
        std::int64_t skipped;
    } cases[] = {
        {"edge", true, 1},
        {"unusable", false, 4},
        {"no-colors", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const auto preview = AppleTerminalThemePreview::fromFile(fixtures().profile(c.profile));
        EXPECT_EQ(preview.colors.foreground.has_value(), c.foreground);
        EXPECT_FALSE(preview.colors.background || preview.colors.cursor);
        EXPECT_TRUE(preview.colors.palette.empty());
        EXPECT_EQ(preview.skipped, c.skipped);
    }
}

TEST(AppleTerminalThemePreviewTest, RefusesWhatIsNoTerminalProfile) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-terminal-refused");
    // Gives a fixture the file name a row needs. The names must differ, because copy_file throws
    // when the target exists.
    const auto copy = [&](const char* fixture, const char* name) {
        const auto target = folder.path / name;
        std::filesystem::copy_file(fixtures().profile(fixture), target);
        return target;
    };
    // The name carries the right extension, so the refusal has to come from the content.
    const auto oldText = folder.path / "old.terminal";
    OmbryLibrary::Testing::writeFile(oldText, "{ name = Old; type = \"Window Settings\"; }");
    const auto big = folder.path / "big.terminal";
    OmbryLibrary::Testing::writeFile(big, std::string(131073, ' '));

    const struct {
        std::filesystem::path path;
        std::optional<Case> failure;
    } cases[] = {
        {copy("edge", "upper.TERMINAL"), std::nullopt},
        {copy("edge", "profile.plist"), Case::wrongFileType},
        {copy("edge", "terminal"), Case::wrongFileType},
        {copy("type-case", "case.terminal"), Case::invalidProfile},
        {copy("type-case-binary", "case-binary.terminal"), Case::invalidProfile},
        {copy("type-number", "number.terminal"), Case::invalidProfile},
        {copy("no-type", "untyped.terminal"), Case::invalidProfile},
        {copy("top-array", "array.terminal"), Case::invalidProfile},
        {copy("top-array-binary", "array-binary.terminal"), Case::invalidProfile},
        {oldText, Case::invalidProfile},
    };
    // The first three rows hold the same profile under different names, so the name alone decides:
    // the extension matches in capitals too, while a file called just "terminal" has no extension
    // and is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename());
        EXPECT_EQ(failureOf([&] { AppleTerminalThemePreview::fromFile(c.path); }), c.failure);
    }
    // Handing over the bytes directly bypasses the file read, so the profile reader's own size
    // check answers. 131073 is 128 * 1024 + 1, one byte over 128 KiB.
    EXPECT_EQ(failureOf([] { AppleTerminalThemePreview(std::vector<std::uint8_t>(131073, ' ')); }),
              Case::tooLarge);
    // The file read's own failures pass through unchanged.
    try {
        // The same size read from disk is refused earlier, with the other reader's Failure type,
        // which failureOf would not catch. Without the ADD_FAILURE below, a read that succeeded
        // would pass unnoticed.
        AppleTerminalThemePreview::fromFile(big);
        ADD_FAILURE() << "read an oversized file";
    } catch (const TesseltConfigurationPreview::Failure& failure) {
        EXPECT_EQ(failure.kind(), TesseltConfigurationPreview::FailureCase::tooLarge);
    }
}
