/*
 * Forces glyph atlases to throw their contents away and checks what is left afterwards. Textures
 * of 16, 64 or 128 pixels, or a limit of two font identifiers, bring the atlas to its limits
 * within a few requests. generation() is the witness: it starts at 0 and rises with a reset.
 * Entries fetched before a reset serve for comparison only, since their places may by then belong
 * to other glyphs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/tests/support/AtlasChecks.h"
#include "TermRender/tests/support/Pictures.h"

namespace TermRender {
namespace {

using Config = GlyphAtlas::FontConfig;
using Entry = GlyphAtlas::Entry;

// Asks for ASCII glyphs of `variant` until the atlas resets; answers the entry that did not fit.
Entry fillUntilReset(GlyphAtlas& atlas, int variant, std::vector<Entry>& before) {
    // Read before the first request, so that any change marks the call that caused the reset. That
    // call's entry already lies in the new texture and is answered, while `before` collects places
    // in the old one only.
    const auto generation = atlas.generation();
    for (int c = '!'; c <= '~'; ++c) {
        const Entry entry = atlas.asciiEntry(static_cast<std::uint8_t>(c), variant);
        if (atlas.generation() != generation) {
            return entry;
        }
        before.push_back(entry);
    }
    // Reached when all 94 characters from '!' to '~' fit. ADD_FAILURE lets the function go on to
    // return a value, which the fatal FAIL() does not allow here.
    ADD_FAILURE() << "the atlas never filled up";
    return {};
}

TEST(GlyphAtlasResetTest, AFullTextureResetsEverythingAndLeavesNoStaleEntry) {
    GlyphAtlas atlas(Config{}, 2.0, 128);
    atlas.withLock([&] {
        const std::vector<std::uint32_t> cjk{0x4E2D};
        // A cluster, a sprite and a run go in first, so that the reset has something to drop from
        // both caches and old places to compare with.
        const Entry oldCluster = atlas.clusterEntries(cjk, 0)[0];
        const auto oldSprite = atlas.spriteEntry(0x2588);
        atlas.shape(u"->", 0, true);
        std::vector<Entry> before;
        const Entry overflow = fillUntilReset(atlas, 0, before);
        EXPECT_EQ(atlas.generation(), 1u);
        Pictures::writeAtlas(atlas, "atlas-after-reset");
        // The glyph that did not fit starts the empty texture.
        EXPECT_EQ(AtlasChecks::pixels(overflow, 128).x0, 0);
        EXPECT_EQ(AtlasChecks::pixels(overflow, 128).y0, 0);
        // The overflow glyph came through asciiEntry, which adds to neither of these caches, so
        // both counts are exactly 0.
        EXPECT_EQ(atlas.runCacheCount(), 0u);
        EXPECT_EQ(atlas.clusterCacheCount(), 0u);

        // Everything asked for again is placed anew, beside the overflow glyph, never where an
        // old entry (now overwritten) was.
        std::vector<Entry> current{overflow};
        // The order of these calls fixes the indices used below: 1 is the cluster, 2 the sprite, 3
        // the first glyph of the run and 4 the '!'.
        current.push_back(atlas.clusterEntries(cjk, 0)[0]);
        current.push_back(*atlas.spriteEntry(0x2588));
        current.push_back(atlas.shape(u"->", 0, true)[0].entry);
        current.push_back(atlas.asciiEntry('!', 0));
        EXPECT_NE(current[1], oldCluster);
        EXPECT_NE(current[2], *oldSprite);
        // The filling loop starts at '!', so the first old entry is the same character.
        EXPECT_NE(current[4], before.front());
        EXPECT_FALSE(AtlasChecks::anyOverlap(current, 128));
        EXPECT_EQ(atlas.generation(), 1u);
    });
}

TEST(GlyphAtlasResetTest, ARunStraddlingAResetIsShapedAgainFromTheEmptyTexture) {
    GlyphAtlas atlas(Config{}, 2.0, 128);
    atlas.withLock([&] {
        std::vector<Entry> regular;
        for (int c = 'A'; c <= 'Z'; ++c) {
            regular.push_back(atlas.asciiEntry(static_cast<std::uint8_t>(c), 0));
        }
        // The capitals must fit without a reset, or the run below would not start in a partly
        // filled texture.
        ASSERT_EQ(atlas.generation(), 0u);
        const std::u16string letters = u"abcdefghijklmnop";
        const auto glyphs = atlas.shape(letters, 1, true);
        ASSERT_EQ(atlas.generation(), 1u);  // the bold run did not fit behind the capitals
        ASSERT_EQ(glyphs.size(), letters.size());
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            // All 16 letters come back in order, including those shaped before the reset.
            EXPECT_EQ(glyphs[i].utf16Index, static_cast<int>(i));
            entries.push_back(glyphs[i].entry);
            // The same glyph through the glyph cache: the run holds current entries only.
            EXPECT_EQ(glyphs[i].entry, atlas.asciiEntry(static_cast<std::uint8_t>(letters[i]), 1));
        }
        EXPECT_FALSE(AtlasChecks::anyOverlap(entries, 128));
        EXPECT_EQ(atlas.runCacheCount(), 1u);  // the clean second pass was cached
    });
}

TEST(GlyphAtlasResetTest, ARunLargerThanTheTextureIsNeverCached) {
    GlyphAtlas atlas(Config{}, 2.0, 64);
    atlas.withLock([&] {
        const std::u16string letters = u"ABCDEFGHIJKLMNOPQRST";
        const std::vector<Entry> run = [&] {
            std::vector<Entry> entries;
            for (const auto& glyph : atlas.shape(letters, 0, true)) entries.push_back(glyph.entry);
            return entries;
        }();
        // One reset can be cured by shaping again, as in the test above; a second shows that the
        // empty texture is too small as well.
        EXPECT_GE(atlas.generation(), 2u);
        // A cached incomplete run would come back with letters missing on every later request.
        EXPECT_EQ(atlas.runCacheCount(), 0u);
        EXPECT_FALSE(run.empty());
        EXPECT_LT(run.size(), letters.size());  // only what was placed after the last reset
        EXPECT_FALSE(AtlasChecks::anyOverlap(run, 64));
        // The same twenty letters as one cluster put the other cache through the same case.
        const std::vector<std::uint32_t> cluster(letters.begin(), letters.end());
        atlas.clusterEntries(cluster, 0);
        EXPECT_EQ(atlas.clusterCacheCount(), 0u);
    });
}

TEST(GlyphAtlasResetTest, RunningOutOfFontIdentifiersResetsInsteadOfAliasing) {
    GlyphAtlas::Sources sources;
    // Two identifiers, 0 and 1, are enough for the regular and bold faces but not for a third.
    sources.fontIdentifierLimit = 2;
    GlyphAtlas atlas(Config{}, 2.0, GlyphAtlas::defaultTextureSize, sources);
    atlas.withLock([&] {
        const auto& fonts = atlas.fonts();
        EXPECT_EQ(atlas.fontID(fonts[0]), 0);
        EXPECT_EQ(atlas.fontID(fonts[1]), 1);
        const Entry regular = atlas.asciiEntry('A', 0);
        atlas.asciiEntry('A', 1);
        EXPECT_EQ(atlas.generation(), 0u);
        const Entry italic = atlas.asciiEntry('A', 2);  // a third font
        EXPECT_EQ(atlas.generation(), 1u);
        // Numbering starts over with the new generation: the italic face, which caused the reset,
        // takes 0 and the regular face, asked for next, takes 1. Had the regular face kept 0,
        // glyphs of both could share a key.
        EXPECT_EQ(atlas.fontID(fonts[2]), 0);
        const Entry regularAgain = atlas.asciiEntry('A', 0);
        EXPECT_EQ(atlas.fontID(fonts[0]), 1);
        EXPECT_NE(regularAgain, italic);
        EXPECT_EQ(regularAgain.size, regular.size);
        const std::vector<Entry> entries{italic, regularAgain};
        EXPECT_FALSE(AtlasChecks::anyOverlap(entries, GlyphAtlas::defaultTextureSize));
    });
}

TEST(GlyphAtlasResetTest, AGlyphLargerThanTheTextureIsEmptyAndResetsNothing) {
    GlyphAtlas atlas(Config{}, 2.0, 16);
    atlas.withLock([&] {
        // No reset could make room for a glyph larger than the whole texture; it would only throw
        // good entries away. Each method reports the refusal in its own form: an empty entry, no
        // entries, or no value.
        EXPECT_TRUE(atlas.asciiEntry('W', 0).isEmpty);
        EXPECT_TRUE(atlas.clusterEntries(std::vector<std::uint32_t>{0x1F600}, 0).empty());
        EXPECT_FALSE(atlas.spriteEntry(0x2500));  // a 16 × 35 cell does not fit either
        // The refusals leave the atlas usable: a glyph that is small enough is still placed.
        EXPECT_FALSE(atlas.asciiEntry('.', 0).isEmpty);
        EXPECT_EQ(atlas.generation(), 0u);
    });
}

}  // namespace
}  // namespace TermRender
