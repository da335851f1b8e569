/*
 * Checks how text becomes glyphs, which index each glyph carries, and when a shaped run or cluster
 * comes from a cache. The cache counts tell hits from misses: a hit leaves them alone, a miss that
 * is cached adds one. Both caches may grow one past their limit before a further miss empties
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"

namespace TermRender {
namespace {

using Config = GlyphAtlas::FontConfig;

TEST(GlyphAtlasShapingTest, LigaturesMakeOneGlyphAndWithoutThemEveryCharacterHasItsOwn) {
    GlyphAtlas ligatures(Config{}, 2.0);
    // The two atlases get the same shape() arguments below; what sets them apart is the third
    // Config field.
    GlyphAtlas plain(Config{std::nullopt, 13, false}, 2.0);
    struct Case {
        std::u16string text;
        int lastIndex;
    };
    for (const Case& c : {Case{u"->", 1}, Case{u"!=", 1}, Case{u"===", 2}}) {
        ligatures.withLock([&] {
            const auto glyphs = ligatures.shape(c.text, 0, true);
            ASSERT_EQ(glyphs.size(), 1u);
            // The ligature glyph is drawn from its last character back over the whole run.
            EXPECT_EQ(glyphs[0].utf16Index, c.lastIndex);
            // For "===" the last index is 2, so the glyph must be wider than two cells, which no
            // single character's glyph would be.
            EXPECT_GT(glyphs[0].entry.size.x, c.lastIndex * ligatures.metrics().cellWidth);
            EXPECT_LT(glyphs[0].entry.offset.x, 0);
        });
        plain.withLock([&] {
            const auto glyphs = plain.shape(c.text, 0, true);
            ASSERT_EQ(glyphs.size(), c.text.size());
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                EXPECT_EQ(glyphs[i].utf16Index, static_cast<int>(i));
                // The two extra pixels allow for the margin around a glyph's bitmap.
                EXPECT_LE(glyphs[i].entry.size.x, plain.metrics().cellWidth + 2);
            }
        });
    }
}

TEST(GlyphAtlasShapingTest, RunsAndClustersAreCachedByTextAndVariant) {
    GlyphAtlas atlas(Config{}, 2.0);
    atlas.withLock([&] {
        // begin and end come from two calls, which makes a range only if the second call is a hit
        // on the storage of the first. The copy does not depend on what the cache does later.
        const std::vector<GlyphAtlas::ShapedGlyph> first(atlas.shape(u"abc", 0, true).begin(),
                                                         atlas.shape(u"abc", 0, true).end());
        EXPECT_EQ(atlas.runCacheCount(), 1u);
        atlas.shape(u"abc", 1, true);
        atlas.shape(u"xyz", 0, false);
        // "abc" counts once for each variant, while "xyz" was shaped with false as the last
        // argument and is not kept.
        EXPECT_EQ(atlas.runCacheCount(), 2u);
        const auto again = atlas.shape(u"abc", 0, true);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), first.begin(), first.end()));
        // A cluster is its scalars shaped on their own; surrogates and values past U+10FFFF are
        // left out, but still make a key of their own.
        const std::vector<std::uint32_t> e{'q', 0x301};  // no precomposed form
        const auto accented =
            std::vector(atlas.clusterEntries(e, 0).begin(), atlas.clusterEntries(e, 0).end());
        EXPECT_EQ(accented.size(), 2u);
        const std::vector<std::uint32_t> withJunk{'q', 0xD800, 0x110000, 0x301};
        const auto junk = atlas.clusterEntries(withJunk, 0);
        EXPECT_TRUE(std::equal(junk.begin(), junk.end(), accented.begin(), accented.end()));
        const std::vector<std::uint32_t> wide{0x200041};  // 21 bits would alias 'A'
        EXPECT_TRUE(atlas.clusterEntries(wide, 0).empty());
        EXPECT_EQ(atlas.clusterEntries(std::vector<std::uint32_t>{'A'}, 0).size(), 1u);
        // Four keys: the accented q, the same with junk in it, the value out of range with its
        // empty result, and 'A'.
        EXPECT_EQ(atlas.clusterCacheCount(), 4u);
    });
}

TEST(GlyphAtlasShapingTest, FullRunAndClusterCachesEmptyThemselvesOnTheNextMiss) {
    GlyphAtlas atlas(Config{}, 1.0, 512);
    atlas.withLock([&] {
        // Every number gives a different text, so each pass is a miss and the loop stores one run
        // more than the limit.
        for (std::size_t i = 0; i <= GlyphAtlas::runCacheLimit; ++i) {
            const std::string digits = std::to_string(i);
            atlas.shape(std::u16string(digits.begin(), digits.end()), 0, true);
        }
        // The last miss found exactly runCacheLimit runs and kept them: the cache is emptied only
        // when it already holds more than the limit.
        EXPECT_EQ(atlas.runCacheCount(), GlyphAtlas::runCacheLimit + 1);
        atlas.shape(u"0", 0, true);  // a hit changes nothing
        EXPECT_EQ(atlas.runCacheCount(), GlyphAtlas::runCacheLimit + 1);
        atlas.shape(u"new run", 0, true);
        // The old runs go first and the new one is stored after, which leaves 1 and not 0.
        EXPECT_EQ(atlas.runCacheCount(), 1u);

        std::vector<std::uint32_t> scalars;
        for (std::size_t i = 0; i <= GlyphAtlas::clusterCacheLimit; ++i) {
            const std::string digits = std::to_string(i + 100);  // three or more scalars
            scalars.assign(digits.begin(), digits.end());
            atlas.clusterEntries(scalars, 0);
        }
        EXPECT_EQ(atlas.clusterCacheCount(), GlyphAtlas::clusterCacheLimit + 1);
        // Two scalars, unlike the longer keys before it, yet it empties those too: clusters of
        // different lengths share one count.
        atlas.clusterEntries(std::vector<std::uint32_t>{'x', 'y'}, 0);
        EXPECT_EQ(atlas.clusterCacheCount(), 1u);
        // The caches emptied themselves without a reset, so entries handed out earlier still hold.
        EXPECT_EQ(atlas.generation(), 0u);
    });
}

}  // namespace
}  // namespace TermRender
