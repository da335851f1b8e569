/*
 * Drives the theme calls of a live engine and checks them mainly by what a recorded frame shows.
 * The fixture supplies two probes: the default colours from the frame header, and a palette colour
 * read from a cell printed with it. The engine tests follow the undo snapshot: applyTheme takes
 * it, restoreDefaultTheme uses it up, setThemeColors drops it, and setBaseTheme changes what lies
 * beneath it. The last test needs no engine and compares sets of theme colours as plain values.
 */
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"
#include "TermFrame/frame/TerminalThemeColors.h"
#include "TermEngine/theme/TesseltThemePreview.h"

using namespace TermEngine::Testing;
using TermEngine::RGB;

namespace {

constexpr RGB kRed{200, 10, 10};
constexpr RGB kBlue{10, 10, 200};

class ThemeColours : public EngineFixture {
  protected:
    std::pair<RGB, RGB> frameColours() {
        RecordingVisitor visitor;
        engine_->visitFrame(visitor, true);
        return {visitor.headers.at(0).foreground, visitor.headers.at(0).background};
    }
    // The colour palette entry 4 is drawn with.
    RGB paletteColour(int index) {
        // Homes the cursor so that the X lands in the first cell of row 0, where it is read back.
        // The closing reset keeps the colour from leaking into later text.
        feed("\x1b[H\x1b[38;5;" + std::to_string(index) + "mX\x1b[0m");
        RecordingVisitor visitor;
        engine_->visitFrame(visitor, true);
        return visitor.cellsOfRow(0).at(0).foreground;
    }
};

TEST_F(ThemeColours, BackgroundOnlyThemeRestoresToTheCoreDefault) {
    const auto original = frameColours();
    // No snapshot exists until a theme has replaced something.
    EXPECT_FALSE(engine_->theme().hasDefaultThemeSnapshot());
    ASSERT_TRUE(engine_->theme().applyTheme(std::nullopt, kBlue, std::nullopt, {}));
    EXPECT_TRUE(engine_->theme().hasDefaultThemeSnapshot());
    EXPECT_EQ(frameColours().second, kBlue);
    EXPECT_EQ(engine_->theme().currentColors().second, kBlue);
    ASSERT_TRUE(engine_->theme().restoreDefaultTheme());
    EXPECT_FALSE(engine_->theme().hasDefaultThemeSnapshot());
    EXPECT_EQ(frameColours(), original);
    // The first restore used the snapshot up, so a second has nothing to put back and returns
    // false.
    EXPECT_FALSE(engine_->theme().restoreDefaultTheme());
}

TEST_F(ThemeColours, PaletteEntryRoundTripsThroughTheWholePalette) {
    const RGB before = paletteColour(4);
    // The theme names one entry, yet applyTheme saves and writes the palette as a whole. The undo
    // therefore has to bring entry 4 back from the saved 256.
    ASSERT_TRUE(engine_->theme().applyTheme(std::nullopt, std::nullopt, std::nullopt, {{4, kRed}}));
    EXPECT_EQ(paletteColour(4), kRed);
    ASSERT_TRUE(engine_->theme().restoreDefaultTheme());
    EXPECT_EQ(paletteColour(4), before);
}

TEST_F(ThemeColours, AnEmptyThemeKeepsTheSnapshotAndASecondThemeReplacesIt) {
    ASSERT_TRUE(engine_->theme().applyTheme(kRed, std::nullopt, std::nullopt, {}));
    // A theme without colours succeeds before any snapshot is stored, so the undo of the red theme
    // stays available.
    EXPECT_TRUE(engine_->theme().applyTheme(std::nullopt, std::nullopt, std::nullopt, {}));
    EXPECT_TRUE(engine_->theme().hasDefaultThemeSnapshot());
    // The undo is one step deep: this call saves red as the colour it replaced and forgets the
    // original.
    ASSERT_TRUE(engine_->theme().applyTheme(kBlue, std::nullopt, std::nullopt, {}));
    ASSERT_TRUE(engine_->theme().restoreDefaultTheme());
    // Back to the first theme's colour, not the original.
    EXPECT_EQ(frameColours().first, kRed);
}

TEST_F(ThemeColours, ReverseVideoSwapsTheEffectiveDefaults) {
    engine_->theme().setThemeColors(kRed, kBlue, std::nullopt, {});
    EXPECT_EQ(frameColours(), (std::pair{kRed, kBlue}));
    // Reverse video swaps the pair at drawing time, so the themed foreground becomes the
    // background.
    feed("\x1b[?5h");
    EXPECT_EQ(frameColours(), (std::pair{kBlue, kRed}));
}

TEST_F(ThemeColours, SetThemeColorsDropsTheSnapshotAndSetsPaletteEntries) {
    ASSERT_TRUE(engine_->theme().applyTheme(kRed, std::nullopt, std::nullopt, {}));
    // Palette colours go in by position from entry 0, so the second one, 4 5 6, becomes entry 1.
    engine_->theme().setThemeColors(kBlue, kRed, kBlue, {RGB{1, 2, 3}, RGB{4, 5, 6}});
    EXPECT_FALSE(engine_->theme().hasDefaultThemeSnapshot());
    EXPECT_EQ(paletteColour(1), (RGB{4, 5, 6}));
}

TEST_F(ThemeColours, APreviewAppliesItsColours) {
    const std::string file = "background = #102030\npalette = 1=405060\n";
    // The preview reads bytes, hence the cast. The file names entry 1 without a leading # and the
    // background with one; both spellings must reach the pane.
    const TermEngine::TesseltThemePreview preview(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    ASSERT_TRUE(engine_->theme().applyTheme(preview));
    EXPECT_EQ(frameColours().second, (RGB{0x10, 0x20, 0x30}));
    EXPECT_EQ(paletteColour(1), (RGB{0x40, 0x50, 0x60}));
}

// The application's theme under a pane's own import: the import's colours stay on top, the
// colours it did not set follow the theme, undoing it lands on the theme, and an empty theme
// brings back the colours the pane had before any theme.
TEST_F(ThemeColours, ABaseThemeStaysUnderAnImportAndUndoLandsOnIt) {
    // Read before any theme is set, because the last step must return to exactly these colours.
    const auto original = frameColours();
    const RGB palette4 = paletteColour(4);
    const RGB palette5 = paletteColour(5);
    TermEngine::TerminalThemeColors night;
    night.foreground = RGB{220, 210, 200};
    night.background = RGB{16, 32, 48};
    night.palette = {{4, RGB{1, 2, 3}}, {5, RGB{4, 5, 6}}};
    ASSERT_TRUE(engine_->theme().setBaseTheme(night));
    // A base theme is not an import, so it leaves nothing to undo.
    EXPECT_FALSE(engine_->theme().hasDefaultThemeSnapshot());
    EXPECT_EQ(frameColours(), std::pair(*night.foreground, *night.background));
    EXPECT_EQ(paletteColour(4), (RGB{1, 2, 3}));

    // An import of a background and palette entry 4, then another theme.
    ASSERT_TRUE(engine_->theme().applyTheme(std::nullopt, kBlue, std::nullopt, {{4, kRed}}));
    TermEngine::TerminalThemeColors day;
    day.foreground = RGB{30, 30, 30};
    day.background = RGB{250, 250, 250};
    day.palette = {{4, RGB{7, 7, 7}}, {5, RGB{8, 8, 8}}};
    // The import owns the background and entry 4, so the new theme's values for those wait in the
    // snapshot. The foreground and entry 5 were not imported and change at once.
    ASSERT_TRUE(engine_->theme().setBaseTheme(day));
    EXPECT_EQ(frameColours(), std::pair(*day.foreground, kBlue));
    EXPECT_EQ(paletteColour(4), kRed);
    EXPECT_EQ(paletteColour(5), (RGB{8, 8, 8}));
    // The undo lands on the day theme, although it was the night theme's colours that the import
    // replaced.
    ASSERT_TRUE(engine_->theme().restoreDefaultTheme());
    EXPECT_EQ(frameColours(), std::pair(*day.foreground, *day.background));
    EXPECT_EQ(paletteColour(4), (RGB{7, 7, 7}));

    // An empty theme falls back to the colours remembered when the first base theme was set, for
    // the palette as well.
    ASSERT_TRUE(engine_->theme().setBaseTheme({}));
    EXPECT_EQ(frameColours(), original);
    EXPECT_EQ(paletteColour(4), palette4);
    EXPECT_EQ(paletteColour(5), palette5);
}

// The copy differs in one palette value while both maps keep the same keys, so comparing keys or
// sizes alone would miss it.
TEST(TerminalThemeColors, SetsDifferingInOnePaletteEntryAreNotEqual) {
    TermEngine::TerminalThemeColors a{kRed, kBlue, std::nullopt, {{1, kRed}, {2, kBlue}}};
    auto b = a;
    EXPECT_EQ(a, b);
    b.palette[2] = kRed;
    EXPECT_NE(a, b);
}

}  // namespace
